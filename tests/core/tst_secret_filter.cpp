// Secrets kept out of the log: a table of texts and what is logged of them.

#include "core/logger/secret_filter.h"
#include "support/test_main.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

class TestSecretFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filterSecrets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");

        QTest::newRow("no values") << u"plain message"_s << u"plain message"_s;
        // Query values, up to the next parameter.
        QTest::newRow("password up to the ampersand") << u"GET /login?user=op&password=hunter2&retry=1"_s
                                                      << u"GET /login?user=op&password=[FILTERED]&retry=1"_s;
        QTest::newRow("password at the end") << u"password=hunter2"_s << u"password=[FILTERED]"_s;
        QTest::newRow("runs to the end without ampersand") << u"token=abc def ghi"_s << u"token=[FILTERED]"_s;
        QTest::newRow("all three") << u"token=a&secret=b&password=c&x=1"_s
                                   << u"token=[FILTERED]&secret=[FILTERED]&password=[FILTERED]&x=1"_s;
        QTest::newRow("any case") << u"Password=a&TOKEN=b&Secret=c&user=Op"_s
                                  << u"Password=[FILTERED]&TOKEN=[FILTERED]&Secret=[FILTERED]&user=Op"_s;
        QTest::newRow("inside a longer name") << u"mysecret=x&access_token=y"_s
                                              << u"mysecret=[FILTERED]&access_token=[FILTERED]"_s;
        QTest::newRow("passwd") << u"?passwd=x"_s << u"?passwd=[FILTERED]"_s;
        QTest::newRow("empty value is no match") << u"password=&x=1"_s << u"password=&x=1"_s;
        QTest::newRow("quoted after equals") << u"password=\"a b\" rest"_s << u"password=\"[FILTERED]\" rest"_s;
        // JSON and script object forms.
        QTest::newRow("json") << u"{\"user\":\"op\",\"password\":\"hunter2\"}"_s
                              << u"{\"user\":\"op\",\"password\":\"[FILTERED]\"}"_s;
        QTest::newRow("json with blanks and case") << u"{ \"Password\" : \"hunter2\", \"n\": 1 }"_s
                                                   << u"{ \"Password\" : \"[FILTERED]\", \"n\": 1 }"_s;
        QTest::newRow("single quotes") << u"{'token': 'abc', 'ok': true}"_s
                                       << u"{'token': '[FILTERED]', 'ok': true}"_s;
        QTest::newRow("escaped quote inside") << u"{\"secret\":\"a\\\"b\",\"x\":\"y\"}"_s
                                              << u"{\"secret\":\"[FILTERED]\",\"x\":\"y\"}"_s;
        QTest::newRow("unclosed quote") << u"{\"token\":\"abcdef"_s << u"{\"token\":\"[FILTERED]"_s;
        QTest::newRow("number value") << u"{\"token\":12345,\"n\":1}"_s << u"{\"token\":[FILTERED],\"n\":1}"_s;
        QTest::newRow("empty string value") << u"{\"password\":\"\"}"_s << u"{\"password\":\"\"}"_s;
        QTest::newRow("object literal") << u"login({password: 'x1', user: 'op'})"_s
                                        << u"login({password: '[FILTERED]', user: 'op'})"_s;
        QTest::newRow("colon in prose") << u"refresh token: abc123 expired"_s
                                        << u"refresh token: [FILTERED] expired"_s;
        QTest::newRow("several in one message") << u"a {\"token\":\"t\"} b password=p&c=1"_s
                                                << u"a {\"token\":\"[FILTERED]\"} b password=[FILTERED]&c=1"_s;
        // Authorization headers and bearer tokens.
        QTest::newRow("bearer header") << u"Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.e30.abc"_s
                                       << u"Authorization: Bearer [FILTERED]"_s;
        QTest::newRow("bearer any case") << u"authorization: bearer abc.def, retry"_s
                                         << u"authorization: bearer [FILTERED], retry"_s;
        QTest::newRow("basic header") << u"Authorization: Basic dXNlcjpwYXNz"_s
                                      << u"Authorization: Basic [FILTERED]"_s;
        QTest::newRow("header in json") << u"{\"Authorization\": \"Bearer abc\"}"_s
                                        << u"{\"Authorization\": \"Bearer [FILTERED]\"}"_s;
        QTest::newRow("bare credential") << u"authorization=abc&x=1"_s << u"authorization=[FILTERED]&x=1"_s;
        QTest::newRow("bearer elsewhere") << u"sent BEARER xyz to the robot"_s << u"sent BEARER [FILTERED] to the robot"_s;
        QTest::newRow("chinese text around") << u"登录失败 password=密码 用户"_s << u"登录失败 password=[FILTERED]"_s;
        // Texts of a page's size that a pattern with nested repetition reads
        // in quadratic time (a long run of name characters, many key names):
        // each character is read a bounded number of times, so these finish
        // at once, with the answers of the short forms above.
        const QString run(1 << 20, u'a');
        QTest::newRow("a long run without a key") << u"x"_s + run + u"="_s << u"x"_s + run + u"="_s;
        QTest::newRow("a long run that ends in a key") << run + u"token=zz9tok&x=1"_s
                                                       << run + u"token=[FILTERED]&x=1"_s;
        QTest::newRow("a long run before a key") << run + u" password=hunter9"_s
                                                 << run + u" password=[FILTERED]"_s;
        const QString keys = u"token"_s.repeated(200000);
        QTest::newRow("key words repeated") << keys + u"=x"_s << keys + u"=[FILTERED]"_s;
        QTest::newRow("key words without a value") << keys << keys;
        const QString pairs = u"secret:"_s.repeated(30000);
        QTest::newRow("separators repeated") << pairs << u"secret:[FILTERED]"_s;
        const QString blanks(200000, u' ');
        QTest::newRow("long blanks") << u"token"_s + blanks + u"=v"_s << u"token"_s + blanks + u"=[FILTERED]"_s;
        QTest::newRow("many headers") << u"Authorization: Bearer abc, "_s.repeated(20000)
                                      << u"Authorization: Bearer [FILTERED], "_s.repeated(20000);
    }

    void filterSecrets()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QCOMPARE(::filterSecrets(text), logged);
    }

    // Addresses as log lines carry them.
    void filterAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("logged");

        QTest::newRow("plain") << u"http://10.0.0.3:5613/?lang=en"_s << u"http://10.0.0.3:5613/?lang=en"_s;
        QTest::newRow("user and password") << u"http://op:hunter9@10.0.0.3:5613/plain.html?access_token=zz9tok&x=1"_s
                                           << u"http://10.0.0.3:5613/plain.html?access_token=[FILTERED]&x=1"_s;
        QTest::newRow("user only") << u"https://op@10.0.0.3/a"_s << u"https://10.0.0.3/a"_s;
        QTest::newRow("at sign in the path") << u"http://10.0.0.3/users/@me"_s << u"http://10.0.0.3/users/@me"_s;
        QTest::newRow("at sign in the password") << u"http://op:a@b@10.0.0.3/"_s << u"http://10.0.0.3/"_s;
        QTest::newRow("blob address") << u"blob:http://op:pw@10.0.0.3:5613/5f1c"_s
                                       << u"blob:http://10.0.0.3:5613/5f1c"_s;
        QTest::newRow("signature") << u"http://10.0.0.3/f.traj?sig=abc&v=2&Signature=def"_s
                                   << u"http://10.0.0.3/f.traj?sig=[FILTERED]&v=2&Signature=[FILTERED]"_s;
        QTest::newRow("keys and sessions") << u"http://10.0.0.3/?key=k1&apikey=k2&api_key=k3&sid=s&jwt=j"_s
                                           << u"http://10.0.0.3/?key=[FILTERED]&apikey=[FILTERED]&api_key=[FILTERED]"
                                              u"&sid=[FILTERED]&jwt=[FILTERED]"_s;
        QTest::newRow("names that only contain a short one") << u"http://10.0.0.3/?design=a&signal=b&monkey=c"_s
                                                             << u"http://10.0.0.3/?design=a&signal=b&monkey=c"_s;
        QTest::newRow("fragment") << u"http://10.0.0.3/#access_token=t1&auth=a1&state=s"_s
                                  << u"http://10.0.0.3/#access_token=[FILTERED]&auth=[FILTERED]&state=s"_s;
        QTest::newRow("password in the query") << u"http://10.0.0.3/login?user=op&password=hunter2"_s
                                               << u"http://10.0.0.3/login?user=op&password=[FILTERED]"_s;
        // A data: address holds a whole file: only its start is logged.
        const QString data = u"data:text/plain;base64,"_s + QString(5000, u'A');
        QTest::newRow("long data address") << data
                                           << data.left(2048) + u"… (2975 more characters)"_s;
        // A secret cut by the bound is still hidden, and the note stays.
        const QString longPath = u"http://10.0.0.3/"_s + QString(2020, u'p') + u"?token=abcdefghijklmnopqrstuvwxyz"_s;
        QTest::newRow("secret at the bound") << longPath
                                             << longPath.left(2043) + u"[FILTERED]… (21 more characters)"_s;
        // Credentials go whatever their length.
        QTest::newRow("long credentials") << u"http://op:"_s + QString(3000, u'p') + u"@10.0.0.3/x"_s
                                          << u"http://10.0.0.3/x"_s;
    }

    void filterAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, logged);
        QCOMPARE(::filterAddress(address), logged);
    }
};

KESTROVA_TEST_MAIN(TestSecretFilter, QCoreApplication)
#include "tst_secret_filter.moc"
