"""The meanings of the library's return codes, as the README's "Using the library" section gives them."""

# Codes any request (and ReqCV_Init) can return.
REQUEST_CODES = {
    0: "success: the message was handed to ZeroMQ (for ReqCV_Init: the library started)",
    -1: "refused: invalid arguments, nothing sent (the run log names the request followed by 参数错误)",
    -901: "empty message, nothing sent",
    -902: "the library is not started or already stopped",
    -903: "not connected to both server ports: nothing sent (no queue, no retry)",
}

# Codes only ReqCV_Init returns: the start-up step that failed.
INIT_CODES = {
    -1: "invalid arguments (address or user empty, a port below 1)",
    -2: "the messaging context was not created",
    -3: "the receive thread did not start",
    -4: "the send socket was not created",
    -5: "the monitor was not attached to the send socket",
    -6: "the send-side monitor thread did not start",
    -7: "the send socket's connect was refused",
    -8: "the send socket's linger option was refused",
}

SEND_OFFSET = 100  # a send the messaging layer refused returns its result minus this


def describe(code, export=None):
    """The meaning of a return code. `export` names the call that returned it when known:
    "ReqCV_Init" (or "start") selects the start-up codes."""
    code = int(code)
    if export in ("ReqCV_Init", "start") and code in INIT_CODES:
        return "ReqCV_Init: " + INIT_CODES[code]
    if code in REQUEST_CODES:
        return REQUEST_CODES[code]
    if export is None and code in INIT_CODES:
        return "from ReqCV_Init: " + INIT_CODES[code] + \
               "; from a request that sends one message per element: the sum of their results"
    if -2 * SEND_OFFSET < code < -SEND_OFFSET:
        return "ZeroMQ refused the frame: send result %d minus %d (normally -101: the send queue is full)" % (
            code + SEND_OFFSET, SEND_OFFSET)
    return "code %d: not a single result; a request that sends one message per element returns the sum " \
           "of their results" % code
