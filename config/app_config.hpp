#pragma once
// The compiled-in configuration: identity, the one window, the content security policy,
// the URL scheme and the maker's hosts. The program reads no configuration file of its own.
#include <array>
#include <string_view>

namespace corvane_desktop::config {

// Identity
inline constexpr std::string_view kProductName = "Corvane";
inline constexpr std::string_view kMainExecutable = "Corvane";
inline constexpr std::string_view kVersion = "0.2.0-beta.1";
inline constexpr std::string_view kIdentifier = "com.aldremhq.corvane";
inline constexpr std::string_view kPackageName = "corvane-desktop";
inline constexpr std::string_view kPackageAuthors = "Aldrem Health";
inline constexpr std::string_view kPackageDescription = "Corvane by Aldrem Health";
inline constexpr std::string_view kCompanyName = "Aldrem Health, Inc.";

// The one window
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kMainWindowPage = "index.html";
inline constexpr std::string_view kMainWindowTitle = "Corvane by Aldrem Health";
inline constexpr int kMainWindowWidth = 1280;
inline constexpr int kMainWindowHeight = 800;
inline constexpr int kMainWindowMinWidth = 1024;
inline constexpr int kMainWindowMinHeight = 700;
// The theme's app surface (--surface-app), painted before the page does.
inline constexpr std::string_view kMainWindowBackground = "#0c0c0b";

// The shell's own origin for the embedded assets.
inline constexpr std::string_view kAssetScheme = "corvane";
inline constexpr std::string_view kAssetOrigin = "corvane://localhost";
// Development builds load the page from the front end's development server instead.
inline constexpr std::string_view kDevServerUrl = "http://localhost:3103/";

// The sign-in callback's URL scheme; the custom URL schemes answered by its listener.
inline constexpr std::string_view kCallbackScheme = "aldrem-corvane";
inline constexpr std::array<std::string_view, 1> kDeepLinkSchemes = {kCallbackScheme};

// The maker's web presence (settings).
inline constexpr std::string_view kAccountServiceBaseUrl = "https://account.aldremhq.com";
inline constexpr std::string_view kAccountServiceOrigin = "https://account.aldremhq.com";
inline constexpr std::string_view kAuthProviderWildcardOrigin = "https://*.supabase.co";
inline constexpr std::array<std::string_view, 4> kBuiltinExternalHosts = {
    "account.aldremhq.com",  // account service
    "docs.aldremhq.com",     // documentation
    "corvane.aldremhq.com",  // product site
    "aldremhq.com",          // the maker's domain
};

// Content security policy: directive name and its sources, in order.
struct CspDirective {
  std::string_view name;
  std::string_view sources;
};
inline constexpr std::array<CspDirective, 6> kContentSecurityPolicy = {{
    {"default-src", "'self'"},
    {"connect-src",
     "'self' http://localhost:* http://127.0.0.1:* http://localhost:5102 http://localhost:5050 "
     "http://localhost:5000 https://account.aldremhq.com https://*.supabase.co"},
    {"script-src", "'self'"},
    {"style-src", "'self' 'unsafe-inline'"},
    {"img-src", "'self' data: blob:"},
    {"font-src", "'self' data:"},
}};
// Development builds add 'unsafe-inline' to script-src.
inline constexpr std::string_view kDevScriptSrcExtra = "'unsafe-inline'";

}  // namespace corvane_desktop::config
