// Constants of the Java object serialization stream (protocol version 5):
// the header, the tag bytes, the class-descriptor flags and the limits this
// reader puts on hostile input. Plain constants; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavro::sabp {

inline constexpr std::uint8_t kStreamMagic[2] = {0xAC, 0xED};
inline constexpr std::uint16_t kStreamVersion = 5;
inline constexpr std::size_t kHeaderSize = 4;

// Tag bytes.
inline constexpr std::uint8_t kTcNull = 0x70;
inline constexpr std::uint8_t kTcReference = 0x71;
inline constexpr std::uint8_t kTcClassDesc = 0x72;
inline constexpr std::uint8_t kTcObject = 0x73;
inline constexpr std::uint8_t kTcString = 0x74;
inline constexpr std::uint8_t kTcArray = 0x75;
inline constexpr std::uint8_t kTcClass = 0x76;
inline constexpr std::uint8_t kTcBlockData = 0x77;
inline constexpr std::uint8_t kTcEndBlockData = 0x78;
inline constexpr std::uint8_t kTcReset = 0x79;
inline constexpr std::uint8_t kTcBlockDataLong = 0x7A;
inline constexpr std::uint8_t kTcException = 0x7B;
inline constexpr std::uint8_t kTcLongString = 0x7C;
inline constexpr std::uint8_t kTcProxyClassDesc = 0x7D;
inline constexpr std::uint8_t kTcEnum = 0x7E;

// Handles are numbered from this value in the order their objects appear.
inline constexpr std::uint32_t kBaseWireHandle = 0x7E0000;

// Class-descriptor flags.
inline constexpr std::uint8_t kScWriteMethod = 0x01;
inline constexpr std::uint8_t kScSerializable = 0x02;
inline constexpr std::uint8_t kScExternalizable = 0x04;
inline constexpr std::uint8_t kScEnum = 0x10;

// Longest array the reader accepts, in elements.
inline constexpr std::uint32_t kMaxArrayLength = 1'000'000;

// Deepest nesting of values and class descriptors, and longest superclass
// chain. Position files nest a handful of levels; the bound keeps a hostile
// stream from exhausting the stack or making every object walk a huge chain.
inline constexpr int kMaxNesting = 100;

}  // namespace tavro::sabp
