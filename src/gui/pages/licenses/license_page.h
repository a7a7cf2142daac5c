#pragma once

#include "gui/pages/licenses/license_catalog.h"
#include "gui/widgets/titled_page.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;

// The licences of the third-party components: the application's name and
// version at the top of a list of components; the chosen component's
// licence texts beside it.
class LicensePage : public TitledPage
{
    Q_OBJECT

public:
    // `version` is shown as given ("1.0.0.1": version, full stop, build).
    LicensePage(const QString &applicationName, const QString &version, QWidget *parent = nullptr);

    QListWidget *componentList() const { return m_list; }
    QString shownText() const;
    QString applicationName() const;
    QString versionText() const;

protected:
    void retranslate() override;

private:
    void showComponent(int row);

    QLabel *m_name;
    QLabel *m_version;
    QLabel *m_caption;
    QListWidget *m_list;
    QLabel *m_componentTitle;
    QPlainTextEdit *m_text;
    const QList<LicenseComponent> m_components;
};
