#pragma once

#include <QByteArray>

// Size of the Teacher Unit image the program carries and sends to the unit.
constexpr int kFirmwareImageSize = 48640;

// The placeholder Teacher Unit image for the simulated unit: a small header
// (magic, layout version, image size, the unit's version bytes at 20 to 23),
// a text saying what the file is, and deterministic filler.
QByteArray firmwareImage();

// A translation catalogue holding no messages: only the .qm magic number.
QByteArray emptyTranslationCatalogue();
