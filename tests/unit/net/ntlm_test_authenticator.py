#!/usr/bin/env python3
"""An NTLM authenticator for squid in tests (squid's helper protocol: "YR <type 1>" gets "TT <type 2>",
"KK <type 3>" gets "AF <user>" or "NA <reason>"). It sends a well-formed challenge with target
information, which strict clients (Samba's, that Wine uses) require, and accepts an NTLMv2 answer only
when it was made with the password given as the first argument."""
import base64
import hmac
import os
import struct
import sys

# Whatever the locale that squid gives its helpers, the argument is UTF-8.
PASSWORD = os.fsencode(sys.argv[1]).decode("utf-8")
DOMAIN = "ZKOUSKA"
SERVER = "PROXY"


def md4(data):
    def f(x, y, z): return (x & y) | (~x & z)
    def g(x, y, z): return (x & y) | (x & z) | (y & z)
    def h(x, y, z): return x ^ y ^ z
    def rotl(v, n): return ((v << n) | (v >> (32 - n))) & 0xFFFFFFFF
    msg = data + b"\x80" + b"\0" * ((55 - len(data)) % 64) + struct.pack("<Q", len(data) * 8)
    state = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476]
    for chunk in range(0, len(msg), 64):
        x = struct.unpack("<16I", msg[chunk:chunk + 64])
        a, b, c, d = state
        for i in range(16):
            k, s = i, (3, 7, 11, 19)[i % 4]
            a, b, c, d = d, rotl((a + f(b, c, d) + x[k]) & 0xFFFFFFFF, s), b, c
        for i in range(16):
            k, s = (i % 4) * 4 + i // 4, (3, 5, 9, 13)[i % 4]
            a, b, c, d = d, rotl((a + g(b, c, d) + x[k] + 0x5A827999) & 0xFFFFFFFF, s), b, c
        for i in range(16):
            k, s = (0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15)[i], (3, 9, 11, 15)[i % 4]
            a, b, c, d = d, rotl((a + h(b, c, d) + x[k] + 0x6ED9EBA1) & 0xFFFFFFFF, s), b, c
        state = [(v + w) & 0xFFFFFFFF for v, w in zip(state, (a, b, c, d))]
    return struct.pack("<4I", *state)


def av_pairs():
    pairs = b""
    for kind, text in ((2, DOMAIN), (1, SERVER)):
        value = text.encode("utf-16-le")
        pairs += struct.pack("<HH", kind, len(value)) + value
    return pairs + struct.pack("<HH", 0, 0)


def challenge_message(challenge):
    target = DOMAIN.encode("utf-16-le")
    info = av_pairs()
    # unicode, request target, NTLM, always sign, domain target, extended session security, target info,
    # version, 128 bit, 56 bit
    flags = 0x1 | 0x4 | 0x200 | 0x8000 | 0x10000 | 0x80000 | 0x800000 | 0x2000000 | 0x20000000 | 0x80000000
    header = 56
    return (b"NTLMSSP\0" + struct.pack("<I", 2) + struct.pack("<HHI", len(target), len(target), header) +
            struct.pack("<I", flags) + challenge + b"\0" * 8 +
            struct.pack("<HHI", len(info), len(info), header + len(target)) + b"\x06\x01\0\0\0\0\0\x0f" + target +
            info)


def field(message, at):
    length, _, offset = struct.unpack_from("<HHI", message, at)
    return message[offset:offset + length]


def judge(message, challenge):
    if message[:8] != b"NTLMSSP\0" or struct.unpack_from("<I", message, 8)[0] != 3:
        return "NA not an NTLM answer"
    nt = field(message, 20)
    domain = field(message, 28).decode("utf-16-le")
    user = field(message, 36).decode("utf-16-le")
    if len(nt) <= 24:
        return "NA only NTLMv2 is accepted"
    key = hmac.new(md4(PASSWORD.encode("utf-16-le")), (user.upper() + domain).encode("utf-16-le"), "md5").digest()
    proof = hmac.new(key, challenge + nt[16:], "md5").digest()
    if not hmac.compare_digest(proof, nt[:16]):
        return "NA wrong password"
    return "AF " + (domain + "\\" + user if domain else user)


def main():
    challenge = b""
    for line in sys.stdin:
        words = line.split()
        if len(words) == 2 and words[0] == "YR":
            challenge = os.urandom(8)
            answer = "TT " + base64.b64encode(challenge_message(challenge)).decode()
        elif len(words) == 2 and words[0] == "KK" and challenge:
            try:
                answer = judge(base64.b64decode(words[1]), challenge)
            except (ValueError, struct.error, UnicodeDecodeError):
                answer = "NA malformed answer"
        else:
            answer = "BH unexpected request"
        sys.stdout.write(answer + "\n")
        sys.stdout.flush()


main()
