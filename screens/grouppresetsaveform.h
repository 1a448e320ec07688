#pragma once

#include "screens/grouprenameform.h"

#include <QWidget>

class QPushButton;

QT_BEGIN_NAMESPACE
class Ui_GroupPresetSaveForm;
QT_END_NAMESPACE

// The popup that saves the room's groups into one of the class's presets: the
// six preset names of the current class, each with a pencil that opens the
// naming dialog for that preset.
class GroupPresetSaveForm : public QWidget {
    Q_OBJECT

public:
    explicit GroupPresetSaveForm(QWidget* parent = nullptr);
    ~GroupPresetSaveForm() override;

    // On every show the rows are filled again from the database.
    void setVisible(bool visible) override;

    Ui_GroupPresetSaveForm* ui = nullptr;
    // The naming dialog of a preset; its parent is the main window.
    GroupRenameForm* groupRenameForm = nullptr;

private slots:
    void on_cancelButton_clicked();

private:
    void fillRows();
    // A pencil: hands its preset to the naming dialog and shows that instead.
    void openNaming(const QPushButton* pencil);
};
