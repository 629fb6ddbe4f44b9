// The cells of every CSV file the program writes.

#include "CsvCell.h"

#include <gtest/gtest.h>

using namespace ovantis;

TEST(CsvCell, NoTextIsReadAsAFormula)
{
    struct Case
    {
        QString text, cell;
    } cases[] = {
        {"王一", "王一"},
        {"", ""},
        {"=1+1", "'=1+1"},
        {"+cmd", "'+cmd"},
        {"-cmd", "'-cmd"},
        {"@SUM(A1)", "'@SUM(A1)"},
        // Spreadsheets skip blanks, tabs and line breaks before a formula.
        {" =cmd", "' =cmd"},
        {"\t=cmd", "'\t=cmd"},
        {"  \t@x", "'  \t@x"},
        {"\r=cmd", "\"'\r=cmd\""},
        {"\n+cmd", "\"'\n+cmd\""},
        {"\u3000=cmd", "'\u3000=cmd"},
        // Numbers stay numbers.
        {"-5.2", "-5.2"},
        {"+3", "+3"},
        {" -1", " -1"},
        {"a=b", "a=b"},
        {" x=1", " x=1"},
        // Quoting of the separators, after the apostrophe.
        {"a,b", "\"a,b\""},
        {"=a,\"b\"", "\"'=a,\"\"b\"\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csvCell(c.text), c.cell) << c.text.toStdString();
}
