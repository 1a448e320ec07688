#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_GroupRenameForm;
QT_END_NAMESPACE

// The naming dialog of a group preset, opened from a pencil of the save form:
// Save stores the room's groups into the preset under the name entered (after
// a confirmation when a named preset would be overwritten), shows the name in
// the title bar and sends the database to the Teacher Unit.
//
// The preset's id travels as the form's property "rowid"; the name it had when
// the save form was shown ("presetName") and its 0-based position among its
// class's presets ("row_index") as properties of saveButton.
class GroupRenameForm : public QWidget {
    Q_OBJECT

public:
    explicit GroupRenameForm(QWidget* parent = nullptr);
    ~GroupRenameForm() override;

    // On every show: the edit page, with the stored name, or empty and focused
    // for a preset still under its made-up name.
    void setVisible(bool visible) override;

    Ui_GroupRenameForm* ui = nullptr;

private slots:
    void on_cancelButton_clicked();
    void on_saveButton_clicked();
    void on_groupNameLineEdit_returnPressed();
};
