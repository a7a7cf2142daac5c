#pragma once

#include <QString>

#include <memory>

class QTranslator;

// The toolkit's own texts (standard buttons, context menus, the web view's
// menus) in Chinese. The catalogs are read once at start-up, so switching
// language later touches no file.
class ToolkitTranslations
{
public:
    ToolkitTranslations();
    ~ToolkitTranslations();

    // Installs the translations of `languageCode` and removes the others.
    void use(const QString &languageCode);

private:
    struct Catalogs;
    std::unique_ptr<Catalogs> m_zh;
    QString m_installed;
};
