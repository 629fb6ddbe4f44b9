#pragma once
// Widths of database columns that code outside the schema scripts relies on: entry boxes cap
// their input at them and writes cut text to them. The schema test checks each against the
// tables that database/10_schema.sql builds on both engines, so the two cannot drift apart.

namespace ovantis {

// The record number bianh, varchar(10) in every table that carries it.
inline constexpr int kRecordNumberLength = 10;

} // namespace ovantis
