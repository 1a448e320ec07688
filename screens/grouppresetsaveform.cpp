/*
 * Lists the current class's presets so that the room's groups can be saved into one of them. The
 * constructor builds the naming dialog once, parents it to the main window when mw exists, centres
 * and raises it, then hides it. Each pencil button is wired to openNaming. Every showing refills
 * the labels and pencils from the database. openNaming then copies the clicked pencil's properties
 * onto the dialog, where GroupRenameForm reads them.
 */
#include "screens/grouppresetsaveform.h"

#include "console/elidedlabel.h"
#include "console/mainwindow.h"
#include "database/tavikdatabaseinterface.h"
#include "ui_grouppresetsaveform.h"
#include "ui_grouprenameform.h"

#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The naming dialog sits this much higher than the centre of the window.
constexpr int RENAME_FORM_RAISE = 150;

// Pencils are found by object name, in findChildren order, which fillRows pairs position by
// position with the presets.
QList<QPushButton*> pencils(const QWidget* form)
{
    return form->findChildren<QPushButton*>(
        QRegularExpression(QStringLiteral("groupSaveButton_*")));
}

} // namespace

GroupPresetSaveForm::GroupPresetSaveForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_GroupPresetSaveForm)
{
    ui->setupUi(this);

    // Without mw, the dialog's parent is this form's parent and no centring is done, but the raise
    // below still applies.
    QWidget* window = mw != nullptr ? static_cast<QWidget*>(mw) : parent;
    groupRenameForm = new GroupRenameForm(window);
    if (mw != nullptr) {
        mw->moveToCenter(groupRenameForm);
    }
    // Moved up from wherever it sits by RENAME_FORM_RAISE pixels: a centred y of 300 becomes 150.
    groupRenameForm->move(groupRenameForm->x(), groupRenameForm->y() - RENAME_FORM_RAISE);
    groupRenameForm->hide();

    const QList<QPushButton*> buttons = pencils(this);
    for (QPushButton* button : buttons) {
        connect(button, &QPushButton::clicked, this, [this, button] { openNaming(button); });
    }
}

GroupPresetSaveForm::~GroupPresetSaveForm()
{
    delete ui;
}

void GroupPresetSaveForm::setVisible(bool visible)
{
    if (visible) {
        fillRows();
    }
    QWidget::setVisible(visible);
}

void GroupPresetSaveForm::fillRows()
{
    QList<GroupPreset> presets;
    mw->db->forEachGroupPreset(mw->currentClassId(),
                               [&presets](const GroupPreset& p) { presets.append(p); });

    const QList<ElidedLabel*> labels =
        findChildren<ElidedLabel*>(QRegularExpression(QStringLiteral("groupPresetLabel_*")));
    // Labels and presets are paired only up to the shorter list.
    for (int k = 0; k < labels.size() && k < presets.size(); ++k) {
        labels.at(k)->setText(presets.at(k).name);
    }
    const QList<QPushButton*> buttons = pencils(this);
    for (int k = 0; k < buttons.size() && k < presets.size(); ++k) {
        QPushButton* button = buttons.at(k);
        // These three properties are what openNaming hands on: the name for the overwrite
        // question, the rowid for the preset, and the row index for its position.
        button->setProperty("presetName", presets.at(k).name);
        button->setProperty("rowid", presets.at(k).id);
        button->setProperty("row_index", k);
    }
}

void GroupPresetSaveForm::on_cancelButton_clicked()
{
    mw->hideDialog(this);
}

void GroupPresetSaveForm::openNaming(const QPushButton* pencil)
{
    // The rowid goes on the dialog itself, while the name and row index go on its Save button,
    // which is where GroupRenameForm reads each of them.
    groupRenameForm->setProperty("rowid", pencil->property("rowid"));
    groupRenameForm->ui->saveButton->setProperty("presetName",
                                                 pencil->property("presetName").toString());
    groupRenameForm->ui->saveButton->setProperty("row_index", pencil->property("row_index"));
    mw->showDialog(groupRenameForm);
}
