// The preferences store damaged or not writable: the program starts with
// the defaults, keeps what the user sets for the rest of the run, says in
// the log what went wrong, and a later write repairs the store.
#include "app_version.h"
#include "core/settings/preferences.h"
#include "support/log_reader.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

QString storePath()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(KESTROVA_COMPANY_NAME),
                     QStringLiteral(KESTROVA_APP_NAME))
        .fileName();
}

QByteArray garbage(quint32 seed)
{
    QByteArray bytes(4096, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &c : bytes)
        c = char(generator.generate() & 0xFF);
    // Broken INI as well: an unclosed section, a stray quote, a bad escape.
    bytes.insert(100, "\n[General\nkey=\"open\n\\x\x01=\n");
    return bytes;
}

const QStringList kHistory{uR"({"name":"Cell A","ip":"10.0.0.2"})"_s, uR"({"name":"Cell B","ip":"10.0.0.3"})"_s};

} // namespace

class TestFaultPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Preferences::instance().waitForWrites();
        const QString path = storePath();
        QDir(path).removeRecursively();
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).path());
    }

    void corruptFile_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::newRow("random bytes 1") << quint32(1);
        QTest::newRow("random bytes 2") << quint32(2);
        QTest::newRow("random bytes 3") << quint32(3);
    }

    void corruptFile()
    {
        QFETCH(quint32, seed);
        {
            QFile file(storePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage(seed));
        }
        Preferences &preferences = Preferences::instance();
        preferences.reload();

        // Defaults: no language chosen, no history.
        QVERIFY(!preferences.contains(u"language_code"_s));
        QVERIFY(!preferences.contains(u"connectionHistory"_s));

        // Usable for the run, and stored for the next one.
        LogReader log;
        preferences.setStringList(u"connectionHistory"_s, kHistory);
        preferences.setString(u"language_code"_s, u"zh"_s);
        QCOMPARE(preferences.getStringList(u"connectionHistory"_s), kHistory);
        preferences.waitForWrites();
        preferences.reload();
        QCOMPARE(preferences.getStringList(u"connectionHistory"_s), kHistory);
        QCOMPARE(preferences.getString(u"language_code"_s), u"zh"_s);
        QCOMPARE(LogReader::count(log.take(), u"保存设置失败: "_s), 0);
    }

    // The store cannot be written (its path is taken by a folder, which
    // stops root as well): what the user sets holds for the run, each
    // failed write is logged, and nothing blocks.
    void notWritable()
    {
        QVERIFY(QDir().mkpath(storePath()));
        Preferences &preferences = Preferences::instance();
        LogReader log;
        preferences.reload();
        QVERIFY(!preferences.contains(u"language_code"_s));

        preferences.setString(u"language_code"_s, u"en"_s);
        preferences.setStringList(u"connectionHistory"_s, kHistory);
        preferences.waitForWrites();
        QCOMPARE(preferences.getString(u"language_code"_s), u"en"_s);
        QCOMPARE(preferences.getStringList(u"connectionHistory"_s), kHistory);
        const QList<LogMessage> messages = log.take();
        QCOMPARE(LogReader::count(messages, u"保存设置失败: cannot access "_s + storePath(), u"warning"_s), 2);

        // Writable again: the next write stores everything set so far.
        QVERIFY(QDir(storePath()).removeRecursively());
        preferences.setString(u"country_code"_s, u"US"_s).waitForFinished();
        preferences.reload();
        QCOMPARE(preferences.getString(u"country_code"_s), u"US"_s);
        QCOMPARE(preferences.getString(u"language_code"_s), u"en"_s);
        QCOMPARE(preferences.getStringList(u"connectionHistory"_s), kHistory);
    }
};

KESTROVA_TEST_MAIN(TestFaultPreferences, QCoreApplication)
#include "tst_fault_preferences.moc"
