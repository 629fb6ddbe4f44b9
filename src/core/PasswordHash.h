#pragma once
// Salted password hashes in the self-describing Argon2id form ("$argon2id$v=19$m=...").

#include <QString>

namespace ovantis {

// Hashes the password (callers trim it first). Returns an empty string if hashing failed.
QString hashPassword(const QString& password);
// True when the stored verifier is a hash; anything else is an old clear-text password.
bool isPasswordHash(const QString& stored);
// Checks a typed password against a stored verifier, hash or clear text. Clear text is
// compared directly, trailing blanks of the stored value ignored.
bool verifyPassword(const QString& stored, const QString& typed);

} // namespace ovantis
