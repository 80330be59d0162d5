#include "serverprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int WaitMs = 10000;

struct Answer
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

// Reads one HTTP answer from a raw socket: status line, headers, and a body of
// the announced length.
std::optional<Answer> readAnswer(QTcpSocket &socket)
{
    QByteArray data;
    for (;;) {
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end >= 0) {
            Answer answer;
            answer.status = data.mid(9, 3).toInt();
            qint64 length = 0;
            for (const QByteArray &line : data.left(end).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            while (data.size() < end + 4 + length
                && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(WaitMs)))
                data += socket.readAll();
            answer.body = data.mid(end + 4, length);
            return answer;
        }
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(WaitMs))
            return std::nullopt;
        data += socket.readAll();
    }
}

} // namespace

// What the client never sends: refusals of bad requests, bounded input, slow
// peers, and the demo data.
class TestServerHttp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void badRequest_refusedWithStatusAndErrorTextOnly_data();
    void badRequest_refusedWithStatusAndErrorTextOnly();
    void refusals_writeNothing();
    void rawUploads_boundedAndRefused_data();
    void rawUploads_boundedAndRefused();
    void slowSilentAndGarbledPeers_doNotStallOthers_andAreDropped();
    void demo_seedsAnEmptyDatabaseOnce();
    void health_answersWithoutToken();
    void schemaVersions_olderFileAdopted_newerRefused();
    void badOptions_exitWithUsage();

private:
    Answer send(const QByteArray &method, const QString &path, const QByteArray &body = {},
        bool withToken = true, const ServerProcess *server = nullptr, const QByteArray &token = {});

    QNetworkAccessManager m_network;
    ServerProcess m_server;
    qint64 m_userId = 0;
};

Answer TestServerHttp::send(const QByteArray &method, const QString &path, const QByteArray &body,
    bool withToken, const ServerProcess *server, const QByteArray &token)
{
    QNetworkRequest request(QUrl((server ? server : &m_server)->apiBase() + path));
    if (withToken)
        request.setRawHeader("X-API-TOKEN", token.isEmpty() ? m_server.token().toUtf8() : token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(WaitMs);
    Answer answer { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
        reply->header(QNetworkRequest::ContentTypeHeader).toByteArray() };
    reply->deleteLater();
    return answer;
}

void TestServerHttp::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    const Answer company = send("POST", u"/company/create.php"_s, R"({"nom":"Banc d'essai","code":"BE"})");
    QCOMPARE(company.status, 200);
    const qint64 companyId
        = QJsonDocument::fromJson(company.body).object().value(u"company_id"_s).toInteger();
    const Answer user = send("POST", u"/user/register.php"_s,
        QJsonDocument(QJsonObject { { u"company_id"_s, companyId }, { u"poste"_s, u"X1"_s },
                          { u"nom"_s, u"N"_s }, { u"prenom"_s, u"P"_s }, { u"telephone"_s, u""_s } })
            .toJson());
    QCOMPARE(user.status, 200);
    m_userId = QJsonDocument::fromJson(user.body).object().value(u"user_id"_s).toInteger();
    QVERIFY(m_userId > 0);
}

void TestServerHttp::badRequest_refusedWithStatusAndErrorTextOnly_data()
{
    QTest::addColumn<QByteArray>("request"); // method and path; a 401 goes without the token
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    const auto row = [](const char *name, const QByteArray &request, const QByteArray &body, int status) {
        QTest::newRow(name) << request << body << status;
    };
    // A ticket body that would be accepted, spoilt one member at a time below.
    const auto ticket = [this](const char *member, const QJsonValue &value) {
        QJsonObject body { { u"user_id"_s, m_userId }, { u"titre"_s, u"t"_s }, { u"description"_s, u"d"_s },
            { u"priorite"_s, u"haute"_s } };
        if (value.isUndefined())
            body.remove(QString::fromLatin1(member));
        else
            body.insert(QString::fromLatin1(member), value);
        return QJsonDocument(body).toJson(QJsonDocument::Compact);
    };
    const QByteArray create = "POST /ticket/create.php";

    row("no token", "GET /company/list.php", {}, 401);
    row("wrong token on a write", create, ticket("titre", u"t"_s), 401);
    row("GET on a write", "GET /user/register.php", {}, 405);
    row("unknown endpoint", "GET /ticket/delete.php", {}, 404);
    row("body not JSON", create, "titre=x", 400);
    row("body an array", create, "[1]", 400);
    row("missing titre", create, ticket("titre", {}), 400);
    row("user_id as text", create, ticket("user_id", QString::number(m_userId)), 400);
    row("user_id fraction", create, ticket("user_id", 1.5), 400);
    row("titre null", create, ticket("titre", QJsonValue::Null), 400);
    row("priority in capitals", create, ticket("priorite", u"HAUTE"_s), 400);
    row("capture not Base64", create, ticket("capture_base64", u"pas du base64 !"_s), 400);
    row("capture a number", create, ticket("capture_base64", 12), 400);
    row("register without telephone", "POST /user/register.php",
        R"({"company_id":1,"poste":"Z","nom":"N","prenom":"P"})", 400);
    row("company without code", "POST /company/create.php", R"({"nom":"N"})", 400);
    row("close with id as text", "POST /admin/close-ticket.php", R"({"ticket_id":"1","close_message":""})",
        400);
    row("close without message", "POST /admin/close-ticket.php", R"({"ticket_id":1})", 400);
    row("my tickets of abc", "GET /user/my-tickets.php?user_id=abc", {}, 400);
    row("get-by-poste without company", "GET /user/get-by-poste.php?poste=X1", {}, 400);
    row("check-poste without poste", "GET /user/check-poste.php", {}, 400);
}

void TestServerHttp::badRequest_refusedWithStatusAndErrorTextOnly()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    const QByteArray method = request.left(request.indexOf(' '));
    const QString path = QString::fromLatin1(request.mid(method.size() + 1));
    const bool wrongToken = QByteArray(QTest::currentDataTag()).startsWith("wrong token");
    const Answer answer = send(method, path, body, status != 401 || wrongToken, nullptr,
        wrongToken ? "not-the-token"_ba : m_server.token().toUtf8());
    QCOMPARE(answer.status, status);
    QVERIFY(answer.contentType.startsWith("application/json"));
    QJsonObject object = QJsonDocument::fromJson(answer.body).object();
    // A refused ticket, even for want of the token, still reads as a
    // creation answer: a failed one.
    if (path == u"/ticket/create.php") {
        QCOMPARE(object.take(u"success"_s), QJsonValue(false));
        QCOMPARE(object.take(u"ticket_id"_s), QJsonValue(0));
    }
    // Otherwise only texts: the client reads error bodies as a map of texts.
    QCOMPARE(object.keys(), QStringList { u"error"_s });
    QVERIFY(object.value(u"error"_s).isString());
    QVERIFY(!object.value(u"error"_s).toString().isEmpty());
}

void TestServerHttp::refusals_writeNothing()
{
    const Answer all = send("GET", u"/admin/list-tickets.php"_s);
    QCOMPARE(all.status, 200);
    QCOMPARE(QJsonDocument::fromJson(all.body).object().value(u"tickets"_s).toArray().size(), 0);
    const Answer companies = send("GET", u"/company/list.php"_s);
    QCOMPARE(QJsonDocument::fromJson(companies.body).object().value(u"companies"_s).toArray().size(), 1);
}

void TestServerHttp::rawUploads_boundedAndRefused_data()
{
    QTest::addColumn<QByteArray>("headers"); // after the token
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("dropped"); // not kept for the rest of an upload

    const QByteArray json = "Content-Type: application/json\r\nContent-Length: ";
    // Only the headers and a start: the answer must not wait for 32 MiB.
    QTest::newRow("over the limit, refused from its headers") << json + "33554433"
                                                              << "{\"titre\":\""_ba << 413 << true;
    // Exactly 32 MiB of a JSON object with a huge unknown member: read whole,
    // then refused for the missing members, not for its size.
    const qint64 size = 32LL * 1024 * 1024;
    const QByteArray prefix = "{\"filler\":\"", suffix = "\"}";
    QTest::newRow("at the limit, read")
        << json + QByteArray::number(size)
        << prefix + QByteArray(size - prefix.size() - suffix.size(), 'x') + suffix << 400 << false;
    QTest::newRow("headers past 64 KiB")
        << "X-Filler: "_ba + QByteArray(65 * 1024, 'h') << QByteArray() << 431 << true;
    QTest::newRow("chunked") << "Transfer-Encoding: chunked"_ba
                             << "5\r\n{\"a\":\r\n"_ba << 411 << true;
}

void TestServerHttp::rawUploads_boundedAndRefused()
{
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, dropped);

    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, m_server.port());
    QVERIFY(socket.waitForConnected(WaitMs));
    socket.write("POST /api/ticket/create.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-API-TOKEN: "
        + m_server.token().toUtf8() + "\r\n" + headers + "\r\n\r\n" + body);
    const std::optional<Answer> answer = readAnswer(socket);
    QVERIFY(answer.has_value());
    QCOMPARE(answer->status, status);
    QVERIFY(QJsonDocument::fromJson(answer->body).object().value(u"error"_s).isString());
    if (dropped)
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, WaitMs);
    QCOMPARE(send("GET", u"/company/list.php"_s).status, 200);
}

void TestServerHttp::slowSilentAndGarbledPeers_doNotStallOthers_andAreDropped()
{
    ServerProcess strict({ u"--header-timeout"_s, u"1"_s, u"--idle-timeout"_s, u"2"_s });
    QVERIFY2(strict.start(), qPrintable(strict.errorString()));

    QTcpSocket slow, silent, garbled;
    for (QTcpSocket *socket : { &slow, &silent, &garbled }) {
        socket->connectToHost(u"127.0.0.1"_s, strict.port());
        QVERIFY(socket->waitForConnected(WaitMs));
    }
    slow.write("GET /api/company/list.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"); // never finished
    QVERIFY(slow.waitForBytesWritten(WaitMs));
    garbled.write("NOT HTTP AT ALL\r\n\r\n"); // the HTTP layer answers nothing to this
    QVERIFY(garbled.waitForBytesWritten(WaitMs));

    // Meanwhile a complete request is served at once.
    QTcpSocket prompt;
    prompt.connectToHost(u"127.0.0.1"_s, strict.port());
    QVERIFY(prompt.waitForConnected(WaitMs));
    prompt.write("GET /api/company/list.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-API-TOKEN: "
        + strict.token().toUtf8() + "\r\n\r\n");
    const std::optional<Answer> served = readAnswer(prompt);
    QVERIFY(served.has_value());
    QCOMPARE(served->status, 200);

    const std::optional<Answer> timedOut = readAnswer(slow);
    QVERIFY(timedOut.has_value());
    QCOMPARE(timedOut->status, 408);
    QTRY_COMPARE_WITH_TIMEOUT(slow.state(), QAbstractSocket::UnconnectedState, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(garbled.state(), QAbstractSocket::UnconnectedState, WaitMs);
}

void TestServerHttp::demo_seedsAnEmptyDatabaseOnce()
{
    ServerProcess demo({ u"--demo"_s });
    QVERIFY2(demo.start(), qPrintable(demo.errorString()));
    const auto list = [&](const QString &path, const QString &member) {
        const Answer answer = send("GET", path, {}, true, &demo);
        return QJsonDocument::fromJson(answer.body).object().value(member).toArray();
    };
    const auto count = [&] {
        return std::pair { list(u"/company/list.php"_s, u"companies"_s).size(),
            list(u"/admin/list-tickets.php"_s, u"tickets"_s).size() };
    };
    // The screens' flows read the seeded tickets themselves.
    const auto seeded = count();
    QCOMPARE(seeded.first, 3);
    QVERIFY(seeded.second >= 3);
    QVERIFY(demo.restart());
    QCOMPARE(count(), seeded);
}

void TestServerHttp::health_answersWithoutToken()
{
    QNetworkRequest request(QUrl(u"http://127.0.0.1:%1/healthz"_s.arg(m_server.port())));
    QNetworkReply *reply = m_network.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();
}

void TestServerHttp::schemaVersions_olderFileAdopted_newerRefused()
{
    const auto prepare = [](const QString &path, const QStringList &statements) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"prepare"_s);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            for (const QString &statement : statements)
                QVERIFY2(QSqlQuery(db).exec(statement), qPrintable(statement));
        }
        QSqlDatabase::removeDatabase(u"prepare"_s);
    };
    QTemporaryDir directory;

    // A file from before versions were recorded: its rows are kept.
    ServerProcess older;
    older.setDatabase(directory.filePath(u"older.sqlite"_s));
    prepare(directory.filePath(u"older.sqlite"_s),
        { u"CREATE TABLE companies (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT NOT NULL,"
          u" code TEXT NOT NULL UNIQUE)"_s,
            u"INSERT INTO companies (nom, code) VALUES ('Ancienne', 'OLD')"_s });
    QVERIFY2(older.start(), qPrintable(older.errorString()));
    const Answer companies = send("GET", u"/company/list.php"_s, {}, true, &older);
    QVERIFY(companies.body.contains("Ancienne"));
    QCOMPARE(
        send("POST", u"/company/create.php"_s, R"({"nom":"Neuve","code":"NEW"})", true, &older).status, 200);

    // A file a newer server wrote is left alone, with a reason.
    const QString newer = directory.filePath(u"newer.sqlite"_s);
    prepare(newer,
        { u"CREATE TABLE norvik_schema (version INTEGER NOT NULL)"_s,
            u"INSERT INTO norvik_schema (version) VALUES (99)"_s });
    QProcess refused;
    refused.start(qEnvironmentVariable("NORVIK_SERVER_BIN"), { u"--port"_s, u"0"_s, u"--db"_s, newer });
    QVERIFY(refused.waitForFinished(WaitMs));
    QCOMPARE(refused.exitCode(), 1);
    const QByteArray reason = refused.readAllStandardError();
    QVERIFY2(reason.contains("version 99") && reason.contains("newer"), reason.constData());
}

void TestServerHttp::badOptions_exitWithUsage()
{
    const QString program = qEnvironmentVariable("NORVIK_SERVER_BIN");
    for (const QStringList &arguments :
        { QStringList { u"--port"_s, u"http"_s }, QStringList { u"--bogus"_s }, QStringList { u"--port"_s },
            QStringList { u"--listen"_s, u"nowhere"_s },
            QStringList { u"--db"_s, u"postgresql://norvik:secret@localhost/norvik"_s } }) {
        QProcess process;
        process.start(program, arguments);
        QVERIFY(process.waitForFinished(WaitMs));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("Usage"));
        QVERIFY(process.readAllStandardOutput().isEmpty()); // never a ready line
    }

    // A port already taken is an error, not a silent second server.
    QProcess second;
    second.start(program, { u"--port"_s, QString::number(m_server.port()), u"--db"_s, m_server.dbPath() });
    QVERIFY(second.waitForFinished(WaitMs));
    QCOMPARE(second.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestServerHttp)
#include "tst_serverhttp.moc"
