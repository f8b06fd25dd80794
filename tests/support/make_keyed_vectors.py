#!/usr/bin/env python3
"""Writes the keyed-hash vector files of tests/data (run from the tree's top, no arguments):

hmac_rfc.txt      the test cases of RFC 2202 (HMAC-MD5, HMAC-SHA-1) and RFC 4231 (HMAC-SHA-224/256/
                  384/512): "ALGO KEYHEX DATAHEX MAC", the inputs as the RFCs give them, the MACs
                  from Python's hmac module. The truncated cases (RFC 2202 case 5 at 96 bits,
                  RFC 4231 case 5 at 128 bits) keep only the truncated MAC, as the RFCs print them.
blake2b_keyed.txt BLAKE2b's keyed mode, "SIZE KEYHEX LENGTH DIGEST" from Python's
                  hashlib.blake2b(key=..., digest_size=SIZE): every key length 1..64 with the digest
                  size 65 - key length (so every digest size 1..64 too), the key bytes 0, 1, 2 ...
                  as in RFC 7693's reference self-test, the message bytes i mod 251 of the
                  lengths 0, 1, 127, 128, 129 and 300.
"""
import hashlib
import hmac

LARGER_KEY = b"Test Using Larger Than Block-Size Key - Hash Key First"
LARGER_BOTH_2202 = b"Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"
LARGER_BOTH_4231 = (b"This is a test using a larger than block-size key and a larger than block-size data. "
                    b"The key needs to be hashed before being used by the HMAC algorithm.")

# (key, data, truncated MAC bytes or None)
RFC2202 = {
    "md5": [
        (b"\x0b" * 16, b"Hi There", None),
        (b"Jefe", b"what do ya want for nothing?", None),
        (b"\xaa" * 16, b"\xdd" * 50, None),
        (bytes(range(1, 26)), b"\xcd" * 50, None),
        (b"\x0c" * 16, b"Test With Truncation", 12),
        (b"\xaa" * 80, LARGER_KEY, None),
        (b"\xaa" * 80, LARGER_BOTH_2202, None),
    ],
    "sha1": [
        (b"\x0b" * 20, b"Hi There", None),
        (b"Jefe", b"what do ya want for nothing?", None),
        (b"\xaa" * 20, b"\xdd" * 50, None),
        (bytes(range(1, 26)), b"\xcd" * 50, None),
        (b"\x0c" * 20, b"Test With Truncation", 12),
        (b"\xaa" * 80, LARGER_KEY, None),
        (b"\xaa" * 80, LARGER_BOTH_2202, None),
    ],
}
RFC4231 = [
    (b"\x0b" * 20, b"Hi There", None),
    (b"Jefe", b"what do ya want for nothing?", None),
    (b"\xaa" * 20, b"\xdd" * 50, None),
    (bytes(range(1, 26)), b"\xcd" * 50, None),
    (b"\x0c" * 20, b"Test With Truncation", 16),
    (b"\xaa" * 131, LARGER_KEY, None),
    (b"\xaa" * 131, LARGER_BOTH_4231, None),
]


def write_hmac(path):
    with open(path, "w") as out:
        out.write("# ALGO KEYHEX DATAHEX MAC: RFC 2202 and RFC 4231 (tests/support/make_keyed_vectors.py)\n")
        cases = [(algo, case) for algo, cases in RFC2202.items() for case in cases]
        cases += [(algo, case) for algo in ("sha224", "sha256", "sha384", "sha512") for case in RFC4231]
        for algo, (key, data, truncated) in cases:
            mac = hmac.new(key, data, algo).digest()
            if truncated:
                mac = mac[:truncated]
            out.write(f"{algo} {key.hex()} {data.hex()} {mac.hex()}\n")


def write_blake2b(path):
    with open(path, "w") as out:
        out.write("# SIZE KEYHEX LENGTH DIGEST: keyed BLAKE2b of the bytes i mod 251 "
                  "(tests/support/make_keyed_vectors.py)\n")
        for length in (0, 1, 127, 128, 129, 300):
            data = bytes(i % 251 for i in range(length))
            for key_length in range(1, 65):
                key = bytes(range(key_length))
                size = 65 - key_length
                digest = hashlib.blake2b(data, key=key, digest_size=size).hexdigest()
                out.write(f"{size} {key.hex()} {length} {digest}\n")


if __name__ == "__main__":
    write_hmac("tests/data/hmac_rfc.txt")
    write_blake2b("tests/data/blake2b_keyed.txt")
