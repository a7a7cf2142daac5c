#pragma once

#include "core/device/robot_networks.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class RobotNetworkStore;

// The form of the robot-networks dialog: a hint (robots behind a router are
// not found by the broadcast search; their networks are asked directly), a
// field with an Add button, the message of the last refusal under it, and
// the list of networks, one row each (the network, how many addresses are
// asked, Edit and Remove buttons), or "No robot networks: ..." when there
// is none.
//
// Add (or Enter in the field) asks the store to add what was typed; Edit
// puts a network in the field, the button then reads Save and a Cancel
// button stands beside it; Save asks the store to replace that network.
// What the store refuses is explained under the field (an invalid, reversed,
// too large, reserved or overlapping network, or a full list) and the text
// stays for correction; what it accepts is stored and in use at once, and
// the field empties. Remove takes a network out at once. The list follows
// the store, whoever changes it.
class RobotNetworksForm : public QWidget
{
    Q_OBJECT

public:
    explicit RobotNetworksForm(RobotNetworkStore *store, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QPushButton *addButton() const { return m_add; }
    // The message under the field; empty while there is none.
    QString errorText() const;

    // The text that explains `problem` to the user, in the current language.
    static QString problemText(const RobotNetworks::Problem &problem);

    void submit();
    void edit(int row);
    void cancelEdit();
    void remove(int row);

private:
    void rebuildList();
    void endEditing();
    void showError(const QString &text);

    QPointer<RobotNetworkStore> m_store;
    QLineEdit *m_field;
    QPushButton *m_add;
    QPushButton *m_cancelEdit;
    QLabel *m_error;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    int m_editing = -1;
};
