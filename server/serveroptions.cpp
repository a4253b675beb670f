#include "serveroptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

#include <limits>

using namespace Qt::StringLiterals;

namespace
{
bool positiveNumber(const QString &text, qint64 max, qint64 *out)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value <= 0 || value > max)
        return false;
    *out = value;
    return true;
}

bool positiveSeconds(const QString &text, std::chrono::seconds *out)
{
    qint64 value = 0;
    if (!positiveNumber(text, std::numeric_limits<qint64>::max(), &value))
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
    const QCommandLineOption database(u"database"_s, u"SQLite file, or postgresql://user:password@host:port/name."_s, u"spec"_s);
    const QCommandLineOption outbox(u"outbox"_s, u"Folder that receives outgoing mail as .eml files."_s, u"folder"_s);
    const QCommandLineOption latest(u"latest-version"_s, u"Version /api/version announces (default 1.0.0)."_s, u"version"_s);
    const QCommandLineOption hashing(u"password-hashing"_s, u"argon2id cost: interactive (default), moderate, or minimal (tests only)."_s,
                                     u"cost"_s);
    const QCommandLineOption sessions(u"session-lifetime"_s, u"Seconds a sign-in token stays valid (default 30 days)."_s, u"seconds"_s);
    const QCommandLineOption codes(u"reset-code-lifetime"_s, u"Seconds a reset code stays valid (default 900)."_s, u"seconds"_s);
    const QCommandLineOption portalCodes(u"portal-code-lifetime"_s, u"Seconds a one-time account page code stays valid (default 60)."_s,
                                         u"seconds"_s);
    const QCommandLineOption requestTimeout(u"request-timeout"_s, u"Seconds a client may take to send one request (default 30)."_s,
                                            u"seconds"_s);
    const QCommandLineOption maxBody(u"max-body-bytes"_s, u"Largest accepted request body (default 4 MiB)."_s, u"bytes"_s);
    const QCommandLineOption secretFile(u"secret-file"_s,
                                        u"Key file for reset codes and limits, created 0600 if missing "
                                        "(default: server.key in the data folder). Servers sharing a database "
                                        "must share it."_s,
                                        u"path"_s);
    const QCommandLineOption limitWindow(u"limit-window"_s,
                                         u"Seconds over which each client's wrong passwords, reset codes and "
                                         "code guesses are counted (default 900); the ceilings per account "
                                         "keep their hour and day."_s,
                                         u"seconds"_s);
    const QCommandLineOption iconFetches(u"icon-fetches-per-minute"_s, u"Site icons fetched per client and minute (default 30)."_s,
                                         u"count"_s);
    const QCommandLineOption iconCeiling(u"icon-fetch-ceiling"_s,
                                         u"Site icons fetched per minute for all clients together (default 300)."_s, u"count"_s);
    const QCommandLineOption privateIcons(u"allow-private-icon-hosts"_s,
                                          u"Let the icon fetcher reach loopback, private and link-local hosts on "
                                          "any port (tests, intranets)."_s);
    const QCommandLineOption listCache(u"list-cache-mb"_s, u"Memory for serialised website lists, all accounts together (default 256)."_s,
                                       u"MiB"_s);
    const QCommandLineOption trustedProxy(u"trusted-proxy"_s,
                                          u"Address of a load balancer whose X-Forwarded-For names the client; "
                                          "may be repeated."_s,
                                          u"address"_s);
    const QCommandLineOption storeThreads(u"store-threads"_s, u"Threads with a database connection each for store work (default 4)."_s,
                                          u"count"_s);
    const QCommandLineOption accessLog(u"access-log"_s, u"Log one line per request: method, path without query, status, milliseconds."_s);
    const QCommandLineOption tlsCertificate(u"tls-cert"_s, u"PEM certificate chain: serve HTTPS directly (needs --tls-key)."_s, u"path"_s);
    const QCommandLineOption tlsKey(u"tls-key"_s, u"PEM private key of --tls-cert, unencrypted."_s, u"path"_s);
    QCommandLineOption storeDelay(u"test-store-delay-ms"_s, u"Delay added to every store call (tests only)."_s, u"ms"_s);
    storeDelay.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({listen,       port,        dataDir,        database,     outbox,     latest,      hashing,        sessions,
                       codes,        portalCodes, requestTimeout, maxBody,      secretFile, limitWindow, iconFetches,    iconCeiling,
                       privateIcons, listCache,   trustedProxy,   storeThreads, storeDelay, accessLog,   tlsCertificate, tlsKey});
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
    options.database = parser.isSet(database) ? parser.value(database) : QDir(options.dataDirectory).filePath(u"corvane.sqlite"_s);
    options.outboxDirectory
        = QDir(parser.isSet(outbox) ? parser.value(outbox) : QDir(options.dataDirectory).filePath(u"outbox"_s)).absolutePath();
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
        {&sessions, &options.sessionLifetime},      {&codes, &options.resetCodeLifetime}, {&portalCodes, &options.portalCodeLifetime},
        {&requestTimeout, &options.requestTimeout}, {&limitWindow, &options.limitWindow},
    };
    for (const auto &[option, target] : durations) {
        if (parser.isSet(*option) && !positiveSeconds(parser.value(*option), target))
            return Failure::failure(u"--%1 needs a positive number of seconds"_s.arg(option->names().first()));
    }
    if (parser.isSet(maxBody) && !positiveNumber(parser.value(maxBody), std::numeric_limits<qint64>::max(), &options.maxBodyBytes))
        return Failure::failure(u"--max-body-bytes needs a positive number"_s);
    options.secretFile
        = QDir(options.dataDirectory).absoluteFilePath(parser.isSet(secretFile) ? parser.value(secretFile) : u"server.key"_s);
    options.allowPrivateIconHosts = parser.isSet(privateIcons);
    options.accessLog = parser.isSet(accessLog);
    if (parser.isSet(tlsCertificate) != parser.isSet(tlsKey))
        return Failure::failure(u"--tls-cert and --tls-key go together"_s);
    options.tlsCertificateFile = parser.value(tlsCertificate);
    options.tlsKeyFile = parser.value(tlsKey);
    qint64 count = 0;
    if (parser.isSet(iconFetches)) {
        if (!positiveNumber(parser.value(iconFetches), 1'000'000, &count))
            return Failure::failure(u"--icon-fetches-per-minute needs a number from 1 to 1000000"_s);
        options.iconFetchesPerMinute = int(count);
    }
    if (parser.isSet(iconCeiling)) {
        if (!positiveNumber(parser.value(iconCeiling), 1'000'000, &count))
            return Failure::failure(u"--icon-fetch-ceiling needs a number from 1 to 1000000"_s);
        options.iconFetchCeiling = int(count);
    }
    if (parser.isSet(listCache)) {
        if (!positiveNumber(parser.value(listCache), 1'000'000, &count))
            return Failure::failure(u"--list-cache-mb needs a number from 1 to 1000000"_s);
        options.listCacheBytes = count * 1024 * 1024;
    }
    if (parser.isSet(storeThreads)) {
        if (!positiveNumber(parser.value(storeThreads), 256, &count))
            return Failure::failure(u"--store-threads needs a number from 1 to 256"_s);
        options.storeThreads = int(count);
    }
    if (parser.isSet(storeDelay)) {
        if (!positiveNumber(parser.value(storeDelay), 60'000, &count))
            return Failure::failure(u"--test-store-delay-ms needs a number from 1 to 60000"_s);
        options.storeDelay = std::chrono::milliseconds(count);
    }
    for (const QString &text : parser.values(trustedProxy)) {
        QHostAddress proxy;
        if (!proxy.setAddress(text))
            return Failure::failure(u"--trusted-proxy needs an IP address, not \"%1\""_s.arg(text));
        options.trustedProxies.append(proxy);
    }
    return options;
}
