#pragma once

#include <QString>

// Client identifiers of the presence channel.
class RandomUtils
{
public:
    // "TovinClient_" followed by 8 symbols, each drawn uniformly from the 36
    // symbols "0-9A-Z" (digits first): 20 symbols in all. The symbols come
    // from one ordinary (not cryptographic) generator, seeded unpredictably
    // at its first use and kept for the life of the process. Not
    // thread-safe: call it from the GUI thread.
    static QString getRandomString();

    static constexpr char16_t alphabet[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr qsizetype symbolCount = 8;
};
