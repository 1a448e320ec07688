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
