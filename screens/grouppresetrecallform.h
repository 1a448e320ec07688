#pragma once

#include <QWidget>

class ElidedButton;

QT_BEGIN_NAMESPACE
class Ui_GroupPresetRecallForm;
QT_END_NAMESPACE

// The popup that groups the room's seats in one step: automatically (Duet,
// Random Duet, Quartet, Group All, Ungroup All) or from one of the current
// class's six presets. Every action changes only the seats' groups, sends the
// new routing once, shows what was applied in the title bar and closes the
// popup.
class GroupPresetRecallForm : public QWidget {
    Q_OBJECT

public:
    explicit GroupPresetRecallForm(QWidget* parent = nullptr);
    ~GroupPresetRecallForm() override;

    // On every show the preset buttons are filled again from the database.
    void setVisible(bool visible) override;
    // Blocks of `stride` seats in list order (or shuffled) join groups 0, 1,
    // ...; then the routing is sent.
    void setGroupStride(int stride, bool shuffle);

    Ui_GroupPresetRecallForm* ui = nullptr;

private slots:
    void on_cancelButton_clicked();
    void on_duetButton_clicked();
    void on_randomButton_clicked();
    void on_quartetButton_clicked();
    void on_groupAllButton_clicked();
    void on_ungroupAllButton_clicked();

private:
    void recall(const ElidedButton* button);
    void setEveryGroup(int group);
};
