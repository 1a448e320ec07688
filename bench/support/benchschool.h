#pragma once

class TavikDatabase;

namespace bench {

// Stations in each class of the school.
constexpr int SCHOOL_STATIONS_PER_CLASS = 32;

// A lab's database of full-school size in the open database `db`: 16
// teachers x 8 classes, each class with 32 split stations whose two students
// carry real names. False when a row could not be added.
bool buildSchool(TavikDatabase& db);

} // namespace bench
