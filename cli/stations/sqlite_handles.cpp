/*
 * Wraps SQLite's C calls so that handles are freed by their owners and text is copied in and out.
 * A statement goes round bind, step, column reads and reset; step results stay SQLite's codes for
 * the caller to judge.
 */
#include "cli/stations/sqlite_handles.h"

namespace stations {

Statement::Statement(sqlite3* connection, std::string_view sql)
{
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v3(connection, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &prepared,
                           nullptr)
        == SQLITE_OK)
        statement_.reset(prepared);
}

void Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as formatTime's result may
    // be bound.
    sqlite3_bind_text(statement_.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bindOptional(int index, const std::optional<std::string>& text)
{
    if (text)
        bind(index, std::string_view(*text));
    else
        sqlite3_bind_null(statement_.get(), index);
}

void Statement::bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(statement_.get(), index, value);
}

int Statement::step()
{
    return sqlite3_step(statement_.get());
}

std::string Statement::text(int column) const
{
    const auto* bytes = sqlite3_column_text(statement_.get(), column);
    const int size = sqlite3_column_bytes(statement_.get(), column);
    // NULL reads as an empty string; isNull tells the two apart.
    return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size))
                            : std::string();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(statement_.get(), column);
}

void Statement::reset()
{
    sqlite3_reset(statement_.get());
    // sqlite3_reset alone keeps the old parameters; clearing them turns any left unbound into
    // NULL.
    sqlite3_clear_bindings(statement_.get());
}

std::optional<std::string> execute(sqlite3* connection, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(connection, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return std::nullopt;
    // Copied before the free, since SQLite allocated the message.
    std::string text = message != nullptr ? message : sqlite3_errmsg(connection);
    sqlite3_free(message);
    return text;
}

}  // namespace stations
