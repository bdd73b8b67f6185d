#include "store/StoreInternal.h"

// Protection: an Argon2id key from the password, every value sealed with XChaCha20-Poly1305.

namespace store_detail {

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::unique_ptr<Key> deriveKey(const QString& password, const KdfParams& p) {
    auto key = std::make_unique<Key>();
    QByteArray pw = password.toUtf8();
    const int rc = crypto_pwhash(key->bytes, kKeyBytes, pw.constData(), quint64(pw.size()),
                                 reinterpret_cast<const unsigned char*>(p.salt.constData()),
                                 quint64(p.ops), size_t(p.mem), crypto_pwhash_ALG_ARGON2ID13);
    if (!pw.isEmpty()) sodium_memzero(pw.data(), size_t(pw.size()));
    if (rc != 0) return nullptr;
    return key;
}

QByteArray seal(const Key& key, const QByteArray& plain, quint32 tag) {
    QByteArray out(qsizetype(kNonceBytes + size_t(plain.size()) + kTagBytes), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, kNonceBytes);
    unsigned char ad[4];
    qToLittleEndian(tag, ad);
    unsigned long long len = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + kNonceBytes, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
        quint64(plain.size()), ad, sizeof ad, nullptr, nonce, key.bytes);
    return out;
}

std::optional<QByteArray> unseal(const Key& key, const char* data, int size, quint32 tag) {
    if (size < int(kNonceBytes + kTagBytes)) return std::nullopt;
    QByteArray plain(qsizetype(size_t(size) - kNonceBytes - kTagBytes), Qt::Uninitialized);
    unsigned char ad[4];
    qToLittleEndian(tag, ad);
    const auto* nonce = reinterpret_cast<const unsigned char*>(data);
    unsigned long long len = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &len, nullptr, nonce + kNonceBytes,
            quint64(size) - kNonceBytes, ad, sizeof ad, nonce, key.bytes) != 0)
        return std::nullopt;
    return plain;
}

// Clears a plaintext buffer we own; one shared with a caller is the caller's to keep.
void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty() && bytes.isDetached()) sodium_memzero(bytes.data(), size_t(bytes.size()));
}

std::optional<Protection> newProtection(const QString& password) {
    Protection p;
    p.kdf.salt.resize(kSaltBytes);
    randombytes_buf(p.kdf.salt.data(), kSaltBytes);
    p.kdf.ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    p.kdf.mem = qint64(crypto_pwhash_MEMLIMIT_INTERACTIVE);
    p.key = deriveKey(password, p.kdf);
    if (!p.key) return std::nullopt;
    p.verifier = seal(*p.key, QByteArray(kVerifierText), kVerifierTag);
    return p;
}

bool storeProtection(sqlite3* db, const Protection* p) {
    if (!execSql(db, "DELETE FROM meta WHERE key IN ('salt','kdf_ops','kdf_mem','verifier')"))
        return false;
    if (!p) return true;
    return writeMeta(db, "salt", storedBlob(p->kdf.salt)) &&
           writeMeta(db, "kdf_ops", storedInt(p->kdf.ops)) &&
           writeMeta(db, "kdf_mem", storedInt(p->kdf.mem)) &&
           writeMeta(db, "verifier", storedBlob(p->verifier));
}

}  // namespace store_detail

bool Table::setPassword(const QString& password) {
    Impl::WriteTransaction t(*d, true);
    if (!t.ok()) return false;
    std::optional<Protection> protection;
    if (!password.isEmpty()) {
        protection = newProtection(password);
        if (!protection) {
            qWarning("Table %s: key derivation failed", qUtf8Printable(nativePath(d->path)));
            return false;
        }
    }
    const Key* newKey = protection ? protection->key.get() : nullptr;
    const int n = d->fieldCount();
    Statement st(d->db, "UPDATE records SET " + assignments(n) + " WHERE id=?");
    bool ok = st.ok();
    for (qsizetype r = 0; ok && r < d->ids.size(); ++r) {
        const Record values = d->unpackAll(d->rows.at(r));
        for (int f = 0; ok && f < n; ++f)
            ok = bind(st.get(), f + 1, d->toStored(f, values.at(f), newKey)) == SQLITE_OK;
        ok = ok && sqlite3_bind_int64(st.get(), n + 1, d->ids.at(r)) == SQLITE_OK &&
             st.step() == SQLITE_DONE;
        st.reset();
    }
    ok = ok && storeProtection(d->db, protection ? &*protection : nullptr) && t.commit();
    if (!ok) {
        d->warn("setPassword");
        return false;
    }
    d->key = protection ? std::move(protection->key) : nullptr;
    return true;
}
