/*
 * Carries an error's text and category as a throwable object outside the std::exception hierarchy,
 * so a handler for std::exception does not catch it and a handler has to name StkError.
 */
#pragma once

#include <cstdio>
#include <string>

namespace stk
{
// The exception STK-style objects throw for errors they cannot recover from
// (bad constructor arguments, empty coefficient vectors).
class StkError
{
public:
    enum Type
    {
        STATUS,
        WARNING,
        DEBUG_PRINT,
        MEMORY_ALLOCATION,
        MEMORY_ACCESS,
        FUNCTION_ARGUMENT,
        FILE_NOT_FOUND,
        FILE_UNKNOWN_FORMAT,
        FILE_ERROR,
        PROCESS_THREAD,
        PROCESS_SOCKET,
        PROCESS_SOCKET_IPADDR,
        AUDIO_SYSTEM,
        MIDI_SYSTEM,
        UNSPECIFIED
    };

    StkError (const std::string& newMessage, Type newType = UNSPECIFIED)
        : message (newMessage),
          type (newType)
    {
    }
    virtual ~StkError() = default;

    virtual void printMessage() { std::fprintf (stderr, "\n%s\n\n", message.c_str()); }
    virtual const Type& getType() { return type; }
    virtual const std::string& getMessage() { return message; }
    // Points into the stored message, so the pointer is good only while this object lives: copy
    // the text if it must outlast the handler.
    virtual const char* getMessageCString() { return message.c_str(); }

protected:
    std::string message;
    Type type;
};
} // namespace stk
