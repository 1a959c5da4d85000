/*
 * Maps each error number the socket control reports to the readable text shown for it. A number
 * outside the listed constants gets the empty text, so a caller can tell unknown errors from known
 * ones.
 */
#include "platform/core/socket.h"

namespace kesrow::sck {

const char* ErrorText(int32_t number) {
  switch (number) {
    case kBadState: return "Wrong connection state for the requested operation";
    case kConnectionRefused: return "Connection refused by the server";
    case kHostNotFound: return "Host not found";
    case kTimedOut: return "Connection timed out";
    case kConnectionReset: return "Connection reset by the server";
    case kConnectionAborted: return "Connection aborted";
    case kNetworkUnreachable: return "Network unreachable";
    case kNotConnectedToInternet: return "Not connected to the Internet";
    default: return "";
  }
}

}  // namespace kesrow::sck
