#pragma once
// Sets (or, with nullopt, unsets) an environment variable for the life of the object and
// puts the old value back afterwards.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tallow::testing {

class ScopedEnv {
public:
    ScopedEnv(const char* name, std::nullopt_t) : ScopedEnv(name) { qunsetenv(name); }
    ScopedEnv(const char* name, const QByteArray& value) : ScopedEnv(name) { qputenv(name, value); }
    ScopedEnv(const char* name, const QString& value) : ScopedEnv(name, value.toLocal8Bit()) {}
    ScopedEnv(const char* name, const char* value) : ScopedEnv(name, QByteArray(value)) {}
    ~ScopedEnv() {
        if (wasSet_) qputenv(name_.constData(), old_);
        else qunsetenv(name_.constData());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    explicit ScopedEnv(const char* name)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {}

    QByteArray name_;
    bool wasSet_;
    QByteArray old_;
};

}  // namespace tallow::testing
