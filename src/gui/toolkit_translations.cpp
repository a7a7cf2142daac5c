#include "gui/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <vector>

using namespace Qt::StringLiterals;

struct ToolkitTranslations::Catalogs
{
    std::vector<std::unique_ptr<QTranslator>> translators;
};

ToolkitTranslations::ToolkitTranslations()
    : m_zh(std::make_unique<Catalogs>())
{
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &name : {u"qtbase_zh_CN"_s, u"qtwebengine_zh_CN"_s}) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(name, directory))
            m_zh->translators.push_back(std::move(translator));
    }
}

ToolkitTranslations::~ToolkitTranslations()
{
    use(QString());
}

void ToolkitTranslations::use(const QString &languageCode)
{
    const QString wanted = languageCode == u"zh" ? u"zh"_s : QString();
    if (wanted == m_installed)
        return;
    for (const auto &translator : m_zh->translators) {
        if (wanted.isEmpty())
            QCoreApplication::removeTranslator(translator.get());
        else
            QCoreApplication::installTranslator(translator.get());
    }
    m_installed = wanted;
}
