// How the system resolver's outcome becomes a socket-layer error code.
#pragma once

namespace ws::detail {

// Codes of our own for outcomes that the socket layer has no code for:
//  - the answer does not fit even the largest buffer we allow: WSA_NOT_ENOUGH_MEMORY;
//  - any other failure (NETDB_INTERNAL, an unknown h_errno): WSANO_RECOVERY.
inline constexpr int kMaxResolverBuffer = 1 << 20;

// ret: what gethostbyname_r / gethostbyaddr_r returned; found: whether they gave a result;
// hostError: their h_errno. 0 when the lookup succeeded.
[[nodiscard]] int socketErrorFromResolver(int ret, bool found, int hostError);

}  // namespace ws::detail
