// File transfers with the Teacher Unit over its file service (UDP port 69):
// the database export and import and the firmware image.
#include "console/mainwindow.h"

#include <QDebug>
#include <QUdpSocket>

void MainWindow::exportDatabaseToTU()
{
    // The export to the unit comes with the file transfer.
}

void MainWindow::exportFileToTU(QString name, QString path, bool withHeader)
{
    // The write transfer comes with the file transfer.
    Q_UNUSED(name)
    Q_UNUSED(path)
    Q_UNUSED(withHeader)
}

void MainWindow::importDatabaseFromTU()
{
    qDebug() << "importDatabaseFromTU";
}

void MainWindow::handleTFTP()
{
    // No transfer is ever started yet; whatever arrives is read and dropped
    // so that the socket keeps reporting new datagrams.
    while (tftpSocket->hasPendingDatagrams()) {
        char discard[1];
        tftpSocket->readDatagram(discard, sizeof(discard));
    }
}
