// The owners of SQLite's handles: a connection and its prepared statements, each closed once.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace stations {

struct CloseConnection {
    void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

// A prepared statement, reset after each run so that it can be bound again.
class Statement {
public:
    Statement() = default;
    // Empty when sql does not prepare; the connection's message says why.
    Statement(sqlite3* connection, std::string_view sql);

    [[nodiscard]] bool valid() const { return statement_ != nullptr; }

    // Parameters count from 1; an empty optional binds NULL.
    void bind(int index, std::string_view text);
    void bindOptional(int index, const std::optional<std::string>& text);
    void bind(int index, std::int64_t value);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    [[nodiscard]] std::string text(int column) const;
    [[nodiscard]] bool isNull(int column) const;
    [[nodiscard]] std::int64_t integer(int column) const;
    void reset();

private:
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

// Runs sql (statements without results); the connection's message when it fails.
[[nodiscard]] std::optional<std::string> execute(sqlite3* connection, const char* sql);

}  // namespace stations
