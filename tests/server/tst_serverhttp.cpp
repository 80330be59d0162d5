#include "childprocess.h"
#include "rawpeer.h"
#include "restcall.h"
#include "serverprocess.h"
#include "testing.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

constexpr int WaitMs = 10000;

// The exit status of norvik-server run with these arguments, and what it
// wrote on stderr.
std::pair<int, QByteArray> runServer(const QStringList &arguments)
{
    const ToolRun run = runTool(qEnvironmentVariable("NORVIK_SERVER_BIN"), arguments,
        QProcessEnvironment::systemEnvironment(), {}, WaitMs);
    return { run.out.isEmpty() ? run.exitCode : -2, run.err }; // -2: a ready line, never expected
}

} // namespace

// What the client never sends: refusals of bad requests, bounded input, slow
// peers, the demo data, schema versions and bad options.
class TestServerHttp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        const qint64 company
            = send("POST", u"/company/create.php"_s, "{\"nom\":\"Banc d'essai\",\"code\":\"BE\"}")
                  .json()
                  .value(u"company_id"_s)
                  .toInteger();
        const QString user = uR"({"company_id":%1,"poste":"X1","nom":"N","prenom":"P","telephone":""})"_s;
        // Shared mode knows no secrets.
        const QJsonObject registered
            = send("POST", u"/user/register.php"_s, user.arg(company).toUtf8()).json();
        QVERIFY(!registered.contains(u"user_secret"_s));
        m_userId = registered.value(u"user_id"_s).toInteger();
        QVERIFY(m_userId > 0);
        // Ticket 1, which the refused closes name.
        QVERIFY(send("POST", u"/ticket/create.php"_s, ticketBody()).json().value(u"ticket_id"_s).toInteger()
            == 1);
        m_tickets = list(u"tickets"_s);
        m_companies = list(u"companies"_s);
    }

    void badRequest_refusedWithStatusAndErrorTextOnly_data()
    {
        QTest::addColumn<QByteArray>("request"); // method and path
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<int>("status");
        const QByteArray create = "POST /ticket/create.php";
        const auto row = [&](const char *name, const QByteArray &request, const QByteArray &body, int status,
                             const QByteArray &sent = ServerProcess::Token) {
            QTest::newRow(name) << request << body << sent << status;
        };

        // Unknown paths, and the accounts' own in shared mode, are read in
        // tst_serverconversation.
        row("no token", "GET /company/list.php", {}, 401, {});
        row("wrong token on a write", create, ticketBody("titre", u"t"_s), 401, "not-the-token");
        row("GET on a write", "GET /user/register.php", {}, 405);
        row("body not JSON", create, "titre=x", 400);
        row("missing titre", create, ticketBody("titre", {}), 400);
        row("user_id as text", create, ticketBody("user_id", QString::number(m_userId)), 400);
        row("priority in capitals", create, ticketBody("priorite", u"HAUTE"_s), 400);
        row("capture not Base64", create, ticketBody("capture_base64", u"pas du base64 !"_s), 400);
        row("close without message", "POST /admin/close-ticket.php", R"({"ticket_id":1})", 400);
        row("my tickets of abc", "GET /user/my-tickets.php?user_id=abc", {}, 400);
        row("get-by-poste without company", "GET /user/get-by-poste.php?poste=X1", {}, 400);
    }

    // Refused, and nothing written.
    void badRequest_refusedWithStatusAndErrorTextOnly()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, token);
        QFETCH(int, status);

        const QByteArray method = request.left(request.indexOf(' '));
        const QString path = QString::fromLatin1(request.mid(method.size() + 1));
        const RestAnswer answer = send(method, path, body, nullptr, token);
        QCOMPARE(answer.status, status);
        QVERIFY(answer.headers.value("content-type").startsWith("application/json"));
        QJsonObject object = answer.json();
        // A refused ticket, even for want of the token, still reads as a
        // creation answer: a failed one.
        if (path == u"/ticket/create.php") {
            QCOMPARE(object.take(u"success"_s), QJsonValue(false));
            QCOMPARE(object.take(u"ticket_id"_s), QJsonValue(0));
        }
        // Otherwise only texts: the client reads error bodies as a map of texts.
        QCOMPARE(object.keys(), QStringList { u"error"_s });
        QVERIFY(!object.value(u"error"_s).toString().isEmpty());
        QCOMPARE(list(u"tickets"_s), m_tickets);
        QCOMPARE(list(u"companies"_s), m_companies);
    }

    void rawUploads_boundedAndRefused_data()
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

    void rawUploads_boundedAndRefused()
    {
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, dropped);

        const std::unique_ptr<QTcpSocket> socket = RawPeer::connectTo(m_server.port());
        socket->write("POST /api/ticket/create.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-API-TOKEN: "_ba
            + ServerProcess::Token + "\r\n" + headers + "\r\n\r\n" + body);
        const RawPeer::Answer answer = RawPeer::readAnswer(*socket);
        QCOMPARE(answer.status, status);
        QVERIFY(QJsonDocument::fromJson(answer.body).object().value(u"error"_s).isString());
        if (dropped)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, WaitMs);
        QCOMPARE(send("GET", u"/company/list.php"_s).status, 200);
    }

    void slowSilentAndGarbledPeers_doNotStallOthers_andAreDropped()
    {
        ServerProcess strict({ u"--header-timeout"_s, u"1"_s, u"--idle-timeout"_s, u"2"_s });
        QVERIFY2(strict.start(), qPrintable(strict.errorString()));

        const std::unique_ptr<QTcpSocket> slow = RawPeer::connectTo(strict.port()),
                                          silent = RawPeer::connectTo(strict.port()),
                                          garbled = RawPeer::connectTo(strict.port());
        slow->write("GET /api/company/list.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"); // never finished
        garbled->write("NOT HTTP AT ALL\r\n\r\n"); // the HTTP layer answers nothing to this
        QVERIFY(slow->waitForBytesWritten(WaitMs) && garbled->waitForBytesWritten(WaitMs));

        // Meanwhile a complete request is served at once.
        const std::unique_ptr<QTcpSocket> prompt = RawPeer::connectTo(strict.port());
        prompt->write("GET /api/company/list.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-API-TOKEN: "_ba
            + ServerProcess::Token + "\r\n\r\n");
        QCOMPARE(RawPeer::readAnswer(*prompt).status, 200);

        QCOMPARE(RawPeer::readAnswer(*slow).status, 408);
        for (QTcpSocket *socket : { slow.get(), silent.get(), garbled.get() })
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, WaitMs);
    }

    void demo_seedsAnEmptyDatabaseOnce()
    {
        ServerProcess demo({ u"--demo"_s });
        QVERIFY2(demo.start(), qPrintable(demo.errorString()));
        // The screens' flows read the seeded tickets themselves.
        const auto count = [&] {
            return std::pair { list(u"companies"_s, &demo).size(), list(u"tickets"_s, &demo).size() };
        };
        const auto seeded = count();
        QVERIFY(seeded.first > 0 && seeded.second > 0);
        QVERIFY(demo.restart());
        QCOMPARE(count(), seeded);
    }

    void schemaVersions_olderFileAdopted_newerRefused()
    {
        QTemporaryDir directory;
        const auto prepare = [&](const QString &name, const QStringList &statements) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"prepare"_s);
                db.setDatabaseName(directory.filePath(name));
                QVERIFY(db.open());
                for (const QString &statement : statements)
                    QVERIFY2(QSqlQuery(db).exec(statement), qPrintable(statement));
            }
            QSqlDatabase::removeDatabase(u"prepare"_s);
        };

        // A file from before versions were recorded: its rows are kept.
        prepare(u"older.sqlite"_s,
            { u"CREATE TABLE companies (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT NOT NULL,"
              u" code TEXT NOT NULL UNIQUE)"_s,
                u"INSERT INTO companies (nom, code) VALUES ('Ancienne', 'OLD')"_s });
        ServerProcess older;
        older.setDatabase(directory.filePath(u"older.sqlite"_s));
        QVERIFY2(older.start(), qPrintable(older.errorString()));
        QVERIFY(send("GET", u"/company/list.php"_s, {}, &older).body.contains("Ancienne"));
        QCOMPARE(
            send("POST", u"/company/create.php"_s, R"({"nom":"Neuve","code":"NEW"})", &older).status, 200);

        // A file a newer server wrote is left alone, with a reason.
        prepare(u"newer.sqlite"_s,
            { u"CREATE TABLE norvik_schema (version INTEGER NOT NULL)"_s,
                u"INSERT INTO norvik_schema (version) VALUES (99)"_s });
        const auto [status, reason]
            = runServer({ u"--port"_s, u"0"_s, u"--db"_s, directory.filePath(u"newer.sqlite"_s) });
        QCOMPARE(status, 1);
        QVERIFY2(reason.contains("version 99") && reason.contains("newer"), reason.constData());
    }

    void badOptions_exitWithUsage()
    {
        for (const QStringList &arguments :
            { QStringList { u"--port"_s, u"http"_s }, QStringList { u"--bogus"_s },
                QStringList { u"--port"_s }, QStringList { u"--listen"_s, u"nowhere"_s },
                QStringList { u"--db"_s, u"postgresql://norvik:secret@localhost/norvik"_s } }) {
            const auto [status, reason] = runServer(arguments);
            QCOMPARE(status, 2);
            QVERIFY(reason.contains("Usage"));
        }
        // A port already taken is an error, not a silent second server.
        QCOMPARE(
            runServer({ u"--port"_s, QString::number(m_server.port()), u"--db"_s, m_server.dbPath() }).first,
            1);
    }

private:
    RestAnswer send(const QByteArray &method, const QString &path, const QByteArray &body = {},
        const ServerProcess *server = nullptr, const QByteArray &token = ServerProcess::Token)
    {
        QNetworkRequest request = (server ? server : &m_server)->request(path);
        request.setRawHeader("X-API-TOKEN", token.isEmpty() ? QByteArray() : token); // null: none
        return restCall(m_network, request, method, body);
    }

    // A ticket body that would be accepted, or one with member spoilt.
    QByteArray ticketBody(const char *member = "priorite", const QJsonValue &value = u"haute"_s) const
    {
        return QJsonDocument(
            QJsonObject { { u"user_id"_s, m_userId }, { u"titre"_s, u"t"_s }, { u"description"_s, u"d"_s },
                { u"priorite"_s, u"haute"_s }, { QString::fromLatin1(member), value } })
            .toJson(QJsonDocument::Compact);
    }

    // "companies" or "tickets", as the list endpoints give them.
    QJsonArray list(const QString &what, const ServerProcess *server = nullptr)
    {
        const QString path = what == u"tickets" ? u"/admin/list-tickets.php"_s : u"/company/list.php"_s;
        return send("GET", path, {}, server).json().value(what).toArray();
    }

    QNetworkAccessManager m_network;
    ServerProcess m_server;
    qint64 m_userId = 0;
    QJsonArray m_tickets, m_companies; // as initTestCase left them
};

QTEST_GUILESS_MAIN(TestServerHttp)
#include "tst_serverhttp.moc"
