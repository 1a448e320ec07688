#include "screens/grouppresetsaveform.h"

#include "ui_grouppresetsaveform.h"

GroupPresetSaveForm::GroupPresetSaveForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_GroupPresetSaveForm)
{
    ui->setupUi(this);
}

GroupPresetSaveForm::~GroupPresetSaveForm()
{
    delete ui;
}
