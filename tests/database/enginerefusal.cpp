#include "enginerefusal.h"

#include <sqlite3.h>

namespace {

EngineRefusal::Predicate refusal;

int authorize(void*, int action, const char* first, const char* second, const char*, const char*)
{
    return refusal && refusal(action, first, second) ? SQLITE_DENY : SQLITE_OK;
}

int installAuthorizer(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    // Only connections to files: the program's own databases. A database in
    // memory (where the backup check tries a conversion) is left alone, so
    // that a refusal strikes where the program itself runs the statement.
    const char* file = sqlite3_db_filename(db, "main");
    if (file == nullptr || *file == '\0') {
        return SQLITE_OK;
    }
    sqlite3_set_authorizer(db, &authorize, nullptr);
    return SQLITE_OK;
}

// sqlite3_auto_extension takes every entry point as void (*)(void).
void (*const entryPoint)() = reinterpret_cast<void (*)()>(&installAuthorizer);

} // namespace

EngineRefusal::EngineRefusal(Predicate refuse)
{
    refusal = std::move(refuse);
    sqlite3_auto_extension(entryPoint);
}

EngineRefusal::~EngineRefusal()
{
    sqlite3_cancel_auto_extension(entryPoint);
    refusal = nullptr;
}
