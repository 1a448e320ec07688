#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_GroupPresetSaveForm;
QT_END_NAMESPACE

// The popup that saves the room's groups into one of the class's presets.
class GroupPresetSaveForm : public QWidget {
    Q_OBJECT

public:
    explicit GroupPresetSaveForm(QWidget* parent = nullptr);
    ~GroupPresetSaveForm() override;

    Ui_GroupPresetSaveForm* ui = nullptr;
    // The naming dialog of a preset (made with the preset save).
    QWidget* groupRenameForm = nullptr;
};
