#pragma once
// Readers of the parts of a table's entries that a database checks word by word: a column's
// type, its options and the value expressions of DEFAULT, ON UPDATE and computed columns, and
// the options of a key. Each answers false with the cursor on the token it could not read.
#include "ddl/ddl_cursor.hpp"
#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

// "int", "character varying(20)[]", "timestamp(3) with time zone", "[nvarchar](max)",
// "int unsigned", "public.citext": a name, then its parameters, array bounds and the words
// types are made of.
bool read_type(Cursor& cursor);

// One value: literals, names, calls, casts, parentheses, joined by operators.
bool read_expression(Cursor& cursor);

// At "(" or "[": past what closes it.
bool skip_group(Cursor& cursor);

// One option of a column after its type that is not a key (NOT NULL, DEFAULT x, CHECK (...),
// GENERATED ..., COLLATE x, AUTO_INCREMENT, ...); NULL and NOT NULL set `column.nullable`.
bool read_column_option(Cursor& cursor, Column& column);

// At DEFAULT's expression: past it, with its text and, for nextval('name'), the sequence in
// `column`. False when it cannot be read.
bool read_default(Cursor& cursor, Column& column);

// What may follow the columns of a key: index options, deferral, a filegroup.
bool read_key_options(Cursor& cursor);

}  // namespace corvane_standins::bridge
