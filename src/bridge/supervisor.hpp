#pragma once
// Restarting the Bridge and opening its log.
#include "app/app_handle.hpp"
#include "app/result.hpp"

namespace corvane_desktop::bridge {

Status retry_bridge(const AppHandlePtr& app);
Status open_bridge_logs();

}  // namespace corvane_desktop::bridge
