#pragma once
// Readers of the parts of a column definition that a database checks word by word: its type
// and the value expressions of DEFAULT, ON UPDATE and computed columns. Each answers false with
// the cursor on the token it could not read.
#include "ddl_cursor.hpp"

namespace corvane_standins::bridge {

// "int", "character varying(20)[]", "timestamp(3) with time zone", "[nvarchar](max)",
// "int unsigned", "public.citext": a name, then its parameters, array bounds and the words
// types are made of.
bool read_type(Cursor& cursor);

// One value: literals, names, calls, casts, parentheses, joined by operators.
bool read_expression(Cursor& cursor);

// At "(" or "[": past what closes it.
bool skip_group(Cursor& cursor);

}  // namespace corvane_standins::bridge
