/*
 * Protects tables with a password using libsodium: Argon2id turns a password and stored salt into
 * a key, and each value is sealed with XChaCha20-Poly1305 as a random nonce, ciphertext and tag,
 * with associated data tying it to a field and record. newProtection makes salt, limits, key and a
 * sealed verifier. storeProtection writes them to the meta table, and openChecked later unseals
 * the verifier to test a password. setPassword and bindToRecords re-seal every cached record in
 * one write transaction, and change the in-memory key or flag only after a successful commit.
 */
#include "store/StoreInternal.h"

// Protection: an Argon2id key from the password, every value sealed with XChaCha20-Poly1305.

namespace store_detail {

// sodium_init runs once; the static keeps its first result for every later call.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The same password and parameters always give the same key. The result is nullptr when
// crypto_pwhash fails, for instance when the memory limit cannot be met. The UTF-8 copy of the
// password is zeroed either way.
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

QByteArray fieldData(quint32 tag) {
    QByteArray ad(4, Qt::Uninitialized);
    qToLittleEndian(tag, ad.data());
    return ad;
}

// The field index takes 4 little-endian bytes, then the record id takes 8, so a sealed value
// copied into another field or record no longer unseals.
QByteArray recordData(int field, qint64 id) {
    QByteArray ad(12, Qt::Uninitialized);
    qToLittleEndian(quint32(field), ad.data());
    qToLittleEndian(id, ad.data() + 4);
    return ad;
}

// A 5-byte value gives kNonceBytes + 5 + kTagBytes bytes. A fresh nonce per call makes two seals
// of the same value differ.
QByteArray seal(const Key& key, const QByteArray& plain, const QByteArray& ad) {
    QByteArray out(qsizetype(kNonceBytes + size_t(plain.size()) + kTagBytes), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long len = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + kNonceBytes, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
        quint64(plain.size()), reinterpret_cast<const unsigned char*>(ad.constData()),
        quint64(ad.size()), nullptr, nonce, key.bytes);
    return out;
}

// Gives std::nullopt for a block shorter than nonce plus tag, and for any authentication failure:
// wrong key, altered bytes or other associated data.
std::optional<QByteArray> unseal(const Key& key, const char* data, int size, const QByteArray& ad) {
    if (size < int(kNonceBytes + kTagBytes)) return std::nullopt;
    QByteArray plain(qsizetype(size_t(size) - kNonceBytes - kTagBytes), Qt::Uninitialized);
    const auto* nonce = reinterpret_cast<const unsigned char*>(data);
    unsigned long long len = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &len, nullptr, nonce + kNonceBytes,
            quint64(size) - kNonceBytes, reinterpret_cast<const unsigned char*>(ad.constData()),
            quint64(ad.size()), nonce, key.bytes) != 0)
        return std::nullopt;
    return plain;
}

// Clears a plaintext buffer we own; one shared with a caller is the caller's to keep.
void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty() && bytes.isDetached()) sodium_memzero(bytes.data(), size_t(bytes.size()));
}

// Each call draws a new random salt, so even the same password gives a new key; openChecked
// compares the salt to tell a key from before a password change.
std::optional<Protection> newProtection(const QString& password) {
    Protection p;
    p.kdf.salt.resize(kSaltBytes);
    randombytes_buf(p.kdf.salt.data(), kSaltBytes);
    p.kdf.ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    p.kdf.mem = qint64(crypto_pwhash_MEMLIMIT_INTERACTIVE);
    p.key = deriveKey(password, p.kdf);
    if (!p.key) return std::nullopt;
    p.verifier = seal(*p.key, QByteArray(kVerifierText), fieldData(kVerifierTag));
    return p;
}

// Bounds the Argon2id cost a file can demand before anything is derived; the interactive limits
// newProtection writes lie inside these bounds.
bool acceptableKdf(const KdfParams& p) {
    return p.salt.size() == qsizetype(kSaltBytes) && p.ops >= qint64(crypto_pwhash_OPSLIMIT_MIN) &&
           p.ops <= qint64(crypto_pwhash_OPSLIMIT_SENSITIVE) &&
           p.mem >= qint64(crypto_pwhash_MEMLIMIT_MIN) &&
           p.mem <= qint64(crypto_pwhash_MEMLIMIT_MODERATE);
}

// The "protected" mark is never removed: with it, a table whose other protection rows are gone
// fails to open instead of passing for a plain one. Values sealed with new protection are always
// bound to their records.
bool storeProtection(sqlite3* db, const Protection* p) {
    // 'protected' and 'format' are outside this list, so the mark survives, while an old salt and
    // verifier never stay beside new ones.
    if (!execSql(db,
                 "DELETE FROM meta WHERE key IN ('salt','kdf_ops','kdf_mem','verifier','bound')"))
        return false;
    if (!p) return true;
    return writeMeta(db, "protected", storedInt(1)) && writeMeta(db, "bound", storedInt(1)) &&
           writeMeta(db, "salt", storedBlob(p->kdf.salt)) &&
           writeMeta(db, "kdf_ops", storedInt(p->kdf.ops)) &&
           writeMeta(db, "kdf_mem", storedInt(p->kdf.mem)) &&
           writeMeta(db, "verifier", storedBlob(p->verifier));
}

}  // namespace store_detail

namespace {

// Sealed values are byte blocks; a plain table keeps them only in its byte-block fields. Found
// elsewhere, they are values whose protection data was lost: reading them as plain text and
// sealing that would replace the user's data with garbage.
bool holdsSealedValues(sqlite3* db, const Schema& schema) {
    // Columns are named f1..fN by schema position. Fields (Text, Blob, Integer) give
    // typeof(f1)='blob' OR typeof(f3)='blob'; a schema of Blob fields only gives false with no
    // query.
    QByteArray where;
    for (int f = 0; f < int(schema.size()); ++f) {
        if (schema.at(f).type == FieldType::Blob) continue;
        if (!where.isEmpty()) where += " OR ";
        where += "typeof(f" + QByteArray::number(f + 1) + ")='blob'";
    }
    if (where.isEmpty()) return false;
    Statement st(db, "SELECT 1 FROM records WHERE " + where + " LIMIT 1");
    // A failed prepare or step also counts as true, so setPassword refuses instead of guessing.
    return !st.ok() || st.step() != SQLITE_DONE;
}

}  // namespace

// Re-stores every in-memory row under key k and its record id through one reused UPDATE, and stops
// at the first failed bind or step. Callers run it inside their write transaction.
bool Table::Impl::resealAll(const Key* k) const {
    const int n = fieldCount();
    Statement st(db, "UPDATE records SET " + assignments(n) + " WHERE id=?");
    bool ok = st.ok();
    for (qsizetype r = 0; ok && r < ids.size(); ++r) {
        const Record values = unpackAll(rows.at(r));
        for (int f = 0; ok && f < n; ++f)
            ok = bind(st.get(), f + 1, toStored(f, values.at(f), k, ids.at(r))) == SQLITE_OK;
        ok = ok && sqlite3_bind_int64(st.get(), n + 1, ids.at(r)) == SQLITE_OK &&
             st.step() == SQLITE_DONE;
        st.reset();
    }
    return ok;
}

// recordBound is set before resealing so the rewrite runs in the bound state. It is put back to
// false when any step fails, so memory never claims a binding the file lacks.
bool Table::Impl::bindToRecords() {
    if (!key || recordBound) return true;
    WriteTransaction t(*this, true);
    if (!t.ok()) return false;
    recordBound = true;
    if (resealAll(key.get()) && writeMeta(db, "bound", storedInt(1)) && t.commit()) return true;
    recordBound = false;
    return false;
}

std::optional<QList<Record>> Table::readReadable(int* lostValues) const {
    if (lostValues) *lostValues = 0;
    // Outside a transaction the scan opens its own, so all rows come from one snapshot. That
    // transaction is committed before the result check, on failure too.
    const bool ownTransaction = sqlite3_get_autocommit(d->db);
    if (ownTransaction && !d->exec("BEGIN")) return std::nullopt;
    Statement st(d->db, "SELECT id," + d->readColumns() + " FROM records ORDER BY id");
    QList<Record> records;
    int rc = SQLITE_ERROR;
    if (st.ok()) {
        while ((rc = st.step()) == SQLITE_ROW) {
            QList<int> lost;
            Record r = d->unpackAll(d->packRow(st.get(), &lost));
            // Each lost field becomes an invalid QVariant in place; the record keeps its other
            // values and its position.
            for (int f : std::as_const(lost)) r[f] = QVariant();
            if (lostValues) *lostValues += int(lost.size());
            records.append(std::move(r));
        }
    }
    if (ownTransaction) d->exec("COMMIT");
    if (rc != SQLITE_DONE) {
        d->warn("reading the records");
        return std::nullopt;
    }
    return records;
}

TableKey::TableKey(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
TableKey::~TableKey() = default;

// d->key, kdf and protectedFile change only after the commit, so a failure at any step leaves the
// Table on the key the file still holds.
bool Table::setPassword(const QString& password) {
    Impl::WriteTransaction t(*d, true);
    if (!t.ok()) return false;
    // On an unprotected table, a blob in a non-Blob column means sealed values whose key is gone,
    // and the table is flagged damaged.
    if (!d->key && holdsSealedValues(d->db, d->schema)) {
        qWarning("Table %s: sealed values without protection data",
                 qUtf8Printable(nativePath(d->path)));
        d->damaged = true;
        return false;
    }
    std::optional<Protection> protection = newProtection(password);
    if (!protection) {
        qWarning("Table %s: key derivation failed", qUtf8Printable(nativePath(d->path)));
        return false;
    }
    const Key* newKey = protection->key.get();
    const bool wasBound = d->recordBound;
    d->recordBound = true;  // what storeProtection records
    bool ok = d->resealAll(newKey) && storeProtection(d->db, &*protection) && t.commit();
    if (!ok) {
        d->recordBound = wasBound;
        d->warn("setPassword");
        return false;
    }
    d->key = std::move(protection->key);
    d->kdf = protection->kdf;
    d->protectedFile = true;
    return true;
}

bool Table::createProtected(const QString& path, const Schema& schema, const QString& password,
                            QString* error) {
    if (!sodiumReady()) {
        setError(error, tr("加密库无法初始化"));
        return false;
    }
    std::optional<Protection> protection = newProtection(password);
    if (!protection) {
        setError(error, tr("无法由密码生成密钥"));
        return false;
    }
    return createFile(path, schema, &*protection, error);
}

// Opening with the password derives and checks the key; its bytes and KDF parameters are copied
// out, and the table closes on return. That open also attempts the one-time record binding of an
// older table.
std::unique_ptr<TableKey> Table::deriveKey(const QString& path, const QString& password,
                                           QString* error) {
    auto table = openChecked(path, &password, nullptr, error);
    if (!table) return nullptr;
    if (!table->d->key) {
        setError(error, tr("数据表“%1”没有密码保护").arg(nativePath(path)));
        return nullptr;
    }
    auto impl = std::make_unique<TableKey::Impl>();
    impl->kdf = table->d->kdf;
    std::memcpy(impl->key.bytes, table->d->key->bytes, kKeyBytes);
    return std::unique_ptr<TableKey>(new TableKey(std::move(impl)));
}

std::unique_ptr<Table> Table::open(const QString& path, const TableKey& key, QString* error) {
    return openChecked(path, nullptr, &key, error);
}

// With no password and no key, nothing is derived. Missing, foreign or damaged files, including a
// protection mark without salt, give Unreadable.
Table::ProtectionState Table::protectionOf(const QString& path) {
    auto table = openChecked(path, nullptr, nullptr, nullptr);
    if (!table) return ProtectionState::Unreadable;
    return table->d->protectedFile ? ProtectionState::Protected : ProtectionState::Plain;
}

bool Table::isDamaged() const {
    return d->damaged;
}
