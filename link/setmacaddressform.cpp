/*
 * Sends a typed MAC address to a Teacher Unit as one UDP datagram, built by macAddressDatagram
 * with the site's MAC address prefix. The button and the Return key take the same path. Nothing is
 * sent unless the field holds acceptable input and the built datagram is not empty. With a paired
 * address the datagram goes there alone. With none, it goes to each broadcast address of every
 * interface that is up, can broadcast and is not loopback. The field is emptied after either kind
 * of send.
 */
#include "link/setmacaddressform.h"

#include "console/mainwindow.h"
#include "link/macaddressdatagram.h"
#include "link/sitesettings.h"
#include "ui_setmacaddressform.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QShowEvent>
#include <QUdpSocket>

SetMACAddressForm::SetMACAddressForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_SetMACAddressForm)
{
    ui->setupUi(this);
}

SetMACAddressForm::~SetMACAddressForm()
{
    delete ui;
}

void SetMACAddressForm::showEvent(QShowEvent* event)
{
    // The cursor goes back to the first position, so typing starts at the first digit whatever
    // position it was left at.
    ui->MACAddressLineEdit->setCursorPosition(0);
    QWidget::showEvent(event);
}

void SetMACAddressForm::on_setMACAddressButton_clicked()
{
    QLineEdit* field = ui->MACAddressLineEdit;
    if (!field->hasAcceptableInput()) {
        return;
    }
    const QString text = field->text();
    QByteArray datagram =
        macAddressDatagram(text, QString::fromLatin1(sitesettings::MAC_ADDRESS_PREFIX));
    // An empty datagram is taken as a refusal of the text: nothing goes out and the typed text
    // stays for correction.
    if (datagram.isEmpty()) {
        return;
    }
    const QStringList octets = text.split(QLatin1Char(':'));
    qDebug() << octets;
    qDebug() << octets.size();

    // A socket of its own for this one send.
    QUdpSocket socket;
    const QHostAddress unit = mw->pairedWithQHostAddress();
    if (unit.toString() != QLatin1String("0.0.0.0")) {
        qDebug() << text << unit;
        socket.writeDatagram(datagram, unit, MAC_ADDRESS_PORT);
    } else {
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& interface : interfaces) {
            const QNetworkInterface::InterfaceFlags flags = interface.flags();
            if (!flags.testFlag(QNetworkInterface::IsUp) ||
                !flags.testFlag(QNetworkInterface::CanBroadcast) ||
                flags.testFlag(QNetworkInterface::IsLoopBack)) {
                continue;
            }
            const QList<QNetworkAddressEntry> entries = interface.addressEntries();
            for (const QNetworkAddressEntry& entry : entries) {
                // IPv6 entries have no broadcast address, so only IPv4 networks receive the
                // datagram.
                if (!entry.broadcast().isNull()) {
                    socket.writeDatagram(datagram, entry.broadcast(), MAC_ADDRESS_PORT);
                }
            }
        }
    }

    field->clear();
    field->setCursorPosition(0);
}

void SetMACAddressForm::on_MACAddressLineEdit_returnPressed()
{
    on_setMACAddressButton_clicked();
}
