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
    }

    void filterSecrets()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QCOMPARE(::filterSecrets(text), logged);
    }
};

KESTROVA_TEST_MAIN(TestSecretFilter, QCoreApplication)
#include "tst_secret_filter.moc"
