#include "serveroptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace
{
bool positiveSeconds(const QString &text, std::chrono::seconds *out)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value <= 0)
        return false;
    *out = std::chrono::seconds(value);
    return true;
}
}

Decoded<ServerOptions> ServerOptions::parse(const QStringList &arguments)
{
    using Failure = Decoded<ServerOptions>;
    ServerOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Corvane reference backend: the REST API under /api and the portal pages."_s);
    parser.addHelpOption();
    const QCommandLineOption listen(u"listen"_s, u"Address to listen on (default 127.0.0.1)."_s, u"address"_s);
    const QCommandLineOption port(u"port"_s, u"TCP port; 0 lets the system choose (default 8765)."_s, u"port"_s);
    const QCommandLineOption dataDir(u"data-dir"_s, u"Folder for the database and the outbox."_s, u"folder"_s);
    const QCommandLineOption database(u"database"_s, u"SQLite file, or postgresql://user:password@host:port/name."_s,
                                      u"spec"_s);
    const QCommandLineOption outbox(u"outbox"_s, u"Folder that receives outgoing mail as .eml files."_s, u"folder"_s);
    const QCommandLineOption latest(u"latest-version"_s, u"Version /api/version announces (default 1.0.0)."_s,
                                    u"version"_s);
    const QCommandLineOption hashing(u"password-hashing"_s,
                                     u"argon2id cost: interactive (default), moderate, or minimal (tests only)."_s,
                                     u"cost"_s);
    const QCommandLineOption sessions(u"session-lifetime"_s, u"Seconds a sign-in token stays valid (default 30 days)."_s,
                                      u"seconds"_s);
    const QCommandLineOption codes(u"reset-code-lifetime"_s, u"Seconds a reset code stays valid (default 900)."_s,
                                   u"seconds"_s);
    const QCommandLineOption requestTimeout(u"request-timeout"_s,
                                            u"Seconds a client may take to send one request (default 30)."_s, u"seconds"_s);
    const QCommandLineOption maxBody(u"max-body-bytes"_s, u"Largest accepted request body (default 4 MiB)."_s, u"bytes"_s);
    parser.addOptions({listen, port, dataDir, database, outbox, latest, hashing, sessions, codes, requestTimeout, maxBody});
    if (!parser.parse(arguments))
        return Failure::failure(parser.errorText());
    if (parser.isSet(u"help"_s))
        return Failure::failure(parser.helpText());
    if (!parser.positionalArguments().isEmpty())
        return Failure::failure(u"unexpected argument: %1"_s.arg(parser.positionalArguments().first()));

    if (parser.isSet(listen) && !options.listenAddress.setAddress(parser.value(listen)))
        return Failure::failure(u"--listen needs an IP address, not \"%1\""_s.arg(parser.value(listen)));
    if (parser.isSet(port)) {
        bool ok = false;
        const uint value = parser.value(port).toUInt(&ok);
        if (!ok || value > 65535)
            return Failure::failure(u"--port needs a number from 0 to 65535"_s);
        options.port = quint16(value);
    }
    options.dataDirectory = parser.isSet(dataDir)
        ? parser.value(dataDir)
        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/corvane-server"_s;
    options.dataDirectory = QDir(options.dataDirectory).absolutePath();
    options.database = parser.isSet(database) ? parser.value(database)
                                              : QDir(options.dataDirectory).filePath(u"corvane.sqlite"_s);
    options.outboxDirectory = QDir(parser.isSet(outbox) ? parser.value(outbox)
                                                        : QDir(options.dataDirectory).filePath(u"outbox"_s))
                                  .absolutePath();
    if (parser.isSet(latest))
        options.latestVersion = parser.value(latest);
    if (parser.isSet(hashing)) {
        const QString cost = parser.value(hashing);
        if (cost == "interactive"_L1)
            options.passwordCost = PasswordHasher::Cost::Interactive;
        else if (cost == "moderate"_L1)
            options.passwordCost = PasswordHasher::Cost::Moderate;
        else if (cost == "minimal"_L1)
            options.passwordCost = PasswordHasher::Cost::Minimal;
        else
            return Failure::failure(u"--password-hashing must be interactive, moderate or minimal"_s);
    }
    const std::pair<const QCommandLineOption *, std::chrono::seconds *> durations[] = {
        {&sessions, &options.sessionLifetime},
        {&codes, &options.resetCodeLifetime},
        {&requestTimeout, &options.requestTimeout},
    };
    for (const auto &[option, target] : durations) {
        if (parser.isSet(*option) && !positiveSeconds(parser.value(*option), target))
            return Failure::failure(u"--%1 needs a positive number of seconds"_s.arg(option->names().first()));
    }
    if (parser.isSet(maxBody)) {
        bool ok = false;
        options.maxBodyBytes = parser.value(maxBody).toLongLong(&ok);
        if (!ok || options.maxBodyBytes <= 0)
            return Failure::failure(u"--max-body-bytes needs a positive number"_s);
    }
    return options;
}
