#pragma once
// CHECK constraints: the condition kept as written, and the parts of it that bound one column
// read into rules a value generator can follow.
#include <cstddef>
#include <vector>

#include "ddl/ddl_lexer.hpp"
#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

// The condition between `begin` and `end` (inside the CHECK's parentheses). Its parts joined
// by AND become rules where they take one of the forms of `CheckRule`, with casts such as
// `(status)::text` and `'a'::character varying` looked through; other parts (OR, functions,
// two columns) give no rule.
CheckConstraint read_check(const std::vector<Token>& tokens, std::size_t begin, std::size_t end);

}  // namespace corvane_standins::bridge
