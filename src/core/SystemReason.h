#pragma once
// The operating system's reason for a failed file operation, as staff read it: in Chinese.

#include <QString>

namespace ovantis {

// The reason for the error number (errno), in Chinese; an unusual one keeps the system's own
// text after a Chinese lead.
QString systemReasonText(int errorNumber);

// The same for a reason the system (or Qt) gave as text: the system's English text of a known
// error number becomes its Chinese text; anything else is returned as it is.
QString chineseReason(const QString& systemText);

} // namespace ovantis
