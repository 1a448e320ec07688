#pragma once

#include <QWidget>

class QShowEvent;

QT_BEGIN_NAMESPACE
class Ui_TeacherChangeForm;
QT_END_NAMESPACE

// The class switcher under the title bar's class button: one button per class
// of the logged-in teacher; a click logs the teacher into that class.
class TeacherChangeForm : public QWidget {
    Q_OBJECT

public:
    explicit TeacherChangeForm(QWidget* parent = nullptr);
    ~TeacherChangeForm() override;

    // Keeps the title bar's class button checked exactly while shown.
    void setVisible(bool visible) override;

public slots:
    // Rebuilds the rows from the teacher's classes in the database's order;
    // rows without a class are hidden, so the drop-down shrinks to the rest.
    void refreshClasses(int teacherid);

protected:
    // The list is read again on every show.
    void showEvent(QShowEvent* event) override;

private:
    void classButtonClicked(int teacherid, int classId);

public:
    Ui_TeacherChangeForm* ui = nullptr;
};
