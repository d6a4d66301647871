/*
 * Loads the USB and network camera libraries from a folder and fills the loader's table with one
 * function pointer per operation, resolved by exported name. USB names carry a prefix that the USB
 * library reports through DllPrefix, while network and decoder names are fixed. An operation a
 * library lacks is added to the missing list and bound to a function that answers as a failure, so
 * no table entry bound here is null. initLoader points g_lib at the loader first.
 */
#include "LXLibLoader.h"

#include "base/buildconfig.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLibrary>

#include <type_traits>

LXLibLoader* g_lib = nullptr;

namespace {

// Null until initLoader reads DllPrefix, and empty when the library returns null.
const char* funPrefix = nullptr;

// The exported name of a USB operation: "<prefix>_<name>". Built fresh for each
// name, so a prefix of any length resolves.
QByteArray concat__VEXACAM_FUNNAME(const char* name)
{
    // With prefix "Ab" and name "Open" the result is "Ab_Open"; with an empty prefix it is
    // "_Open".
    QByteArray full(funPrefix);
    full += '_';
    full += name;
    return full;
}

enum MissingKind { NOTIMPL, FAIL };

// What a call through an operation the library lacks answers: a null handle,
// nothing for void operations, otherwise the failure code of its kind.
template <typename F, MissingKind K>
struct MissingOp;

template <typename R, typename... A, MissingKind K>
struct MissingOp<R (*)(A...), K> {
    // Arguments are ignored. A signed result answers VX_E_NOTIMPL or VX_E_FAIL by kind, unsigned
    // results 0, pointers null and void nothing.
    static R call(A...)
    {
        if constexpr (std::is_void_v<R>)
            return;
        else if constexpr (std::is_pointer_v<R>)
            return nullptr;
        else if constexpr (std::is_unsigned_v<R>)
            return 0;  // counts: nothing found
        else
            return static_cast<R>(K == NOTIMPL ? VX_E_NOTIMPL : VX_E_FAIL);
    }
};

template <typename F>
void bind(QLibrary* lib, const QByteArray& symbol, MissingKind kind, F& slot, QStringList& missing)
{
    // QLibrary::resolve gives null for an absent symbol, which is the only case recorded as
    // missing.
    slot = reinterpret_cast<F>(lib->resolve(symbol.constData()));
    if (slot)
        return;
    missing << QString::fromLatin1(symbol);
    slot = kind == NOTIMPL ? &MissingOp<F, NOTIMPL>::call : &MissingOp<F, FAIL>::call;
}

#define KX_COUNT(name, fail) +1
// Each list entry expands to "+1", so the sum is the number of entries, and a change to either
// list must change these counts to compile.
static_assert(0 VEXACAM_OPERATIONS(KX_COUNT) == 72, "the USB library has 72 operations");
static_assert(0 VEXANAM_OPERATIONS(KX_COUNT) == 18, "the network library has 18 operations");
#undef KX_COUNT

}  // namespace

LXLibLoader::~LXLibLoader()
{
    delete m_vexacamLib;
    delete m_vexanamLib;
    // Cleared only when it points here, so another loader installed since keeps its place.
    if (g_lib == this)
        g_lib = nullptr;
}

bool LXLibLoader::initLoader()
{
    return initLoader(QCoreApplication::applicationDirPath());
}

bool LXLibLoader::initLoader(const QString& folder)
{
    g_lib = this;
    // Cleared so that a second load reports only its own gaps.
    m_missing.clear();
    const QString prefix = folder + "/lib";

    delete m_vexacamLib;
    delete m_vexanamLib;
    // Nulled because the network library object is not replaced until the USB library has loaded,
    // and an early return must not leave the destructor a deleted pointer.
    m_vexanamLib = nullptr;
    m_vexacamLib = new QLibrary(prefix + QString::fromLatin1(get__LIB_VEXACAM()));
    if (!m_vexacamLib->load())
        return false;
    auto dllPrefix = reinterpret_cast<PDllPrefix>(m_vexacamLib->resolve("DllPrefix"));
    // Without DllPrefix no USB name can be built, so the load fails.
    if (!dllPrefix)
        return false;
    funPrefix = dllPrefix();
    if (!funPrefix)
        funPrefix = "";

#define KX_BIND_CAM(name, fail) \
    bind(m_vexacamLib, concat__VEXACAM_FUNNAME(#name), fail, Vexacam_##name, m_missing);
    VEXACAM_OPERATIONS(KX_BIND_CAM)
#undef KX_BIND_CAM
    bind(m_vexacamLib, QByteArray("DllputPrivateFlag"), FAIL, DllputPrivateFlag, m_missing);

    // The network library loads only after every USB operation is bound; failing here still
    // returns false.
    m_vexanamLib = new QLibrary(prefix + QString::fromLatin1(get__LIB_VEXANAM()));
    if (!m_vexanamLib->load())
        return false;
#define KX_BIND_NAM(name, fail) bind(m_vexanamLib, QByteArray("Vexanam_" #name), fail, Vexanam_##name, m_missing);
    VEXANAM_OPERATIONS(KX_BIND_NAM)
    KX_BIND_NAM(VideoStats, NOTIMPL)
    KX_BIND_NAM(FinishVideo, NOTIMPL)
#undef KX_BIND_NAM
#define KX_BIND_DEC(name, fail) bind(m_vexanamLib, QByteArray(#name), fail, name, m_missing);
    VEXANAM_DECODER_OPERATIONS(KX_BIND_DEC)
#undef KX_BIND_DEC
    return true;
}
