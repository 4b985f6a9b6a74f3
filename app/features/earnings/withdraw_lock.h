#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace korvantis {

class SecureStore;

// The local withdrawal lock of one profile: a password kept in the secure store as a bcrypt hash
// (salted, slow; the salt and cost live in the stored text). A value stored in the clear by an
// older build is still accepted once and replaced by its hash. Hashing runs off the UI thread.
namespace withdraw_lock {

inline constexpr int MinimumLength = 6;

QString storageKey(const QString& profileId);
// A fresh bcrypt hash of the password (empty when hashing failed).
QString hash(const QString& password);
// Whether the password matches the stored value, compared in constant time; `legacy` is set when
// the stored value is the password in the clear.
bool matches(const QString& password, const QString& stored, bool* legacy = nullptr);

// Whether a lock is stored for the profile (a failed read counts as none).
QCoro::Task<bool> exists(SecureStore* store, QString profileId);
// Checks the password against the profile's lock; a legacy match is rehashed.
QCoro::Task<bool> verify(SecureStore* store, QString profileId, QString password);
// Stores the password's hash as the profile's lock.
QCoro::Task<bool> save(SecureStore* store, QString profileId, QString password);

} // namespace withdraw_lock
} // namespace korvantis
