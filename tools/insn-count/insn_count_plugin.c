// The instruction counter: a qemu-user TCG plug-in that counts the guest instructions executed
// and reports them between the marker system calls described in insncount.h.
//
// Each translated block adds its own length to one counter when it starts (an inline add, no
// call out of the generated code), so a block left early by a fault still counts whole; for
// the benchmarks' code, which does not fault, the count is exact. ARM instructions whose
// condition fails count as executed, as they take their cycle on the phones' cores too.

#include "qemu_plugin_api.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

// Must match insncount.h.
enum {
    MarkSyscall = 0xc0de,
    MarkMagic = 0x4e55424b,
    PhaseBegin = 1,
    PhaseEnd = 2,
    MaxRegions = 16,
};

__attribute__((visibility("default"))) int qemu_plugin_version = NUBESKO_QEMU_PLUGIN_API_VERSION;

static uint64_t s_executed;
static uint64_t s_regionStart[MaxRegions];

static void onTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb)
{
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &s_executed, qemu_plugin_tb_n_insns(tb));
}

static void onSyscall(qemu_plugin_id_t id, unsigned int vcpu, int64_t num, uint64_t a1, uint64_t a2, uint64_t a3,
                      uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7, uint64_t a8)
{
    (void)id, (void)vcpu, (void)a5, (void)a6, (void)a7, (void)a8;
    // A 32-bit guest's registers arrive sign-extended; only their low words are compared.
    if (num != MarkSyscall || (uint32_t)a1 != MarkMagic || (uint32_t)a3 >= MaxRegions)
        return;
    const unsigned region = (uint32_t)a3;
    if ((uint32_t)a2 == PhaseBegin) {
        s_regionStart[region] = s_executed;
    } else if ((uint32_t)a2 == PhaseEnd) {
        const uint64_t count = s_executed - s_regionStart[region];
        // The guest's descriptors are the host's in qemu-user; a pipe's 8 bytes go whole.
        const int fd = (int)(int32_t)a4;
        ssize_t n;
        do
            n = write(fd, &count, sizeof count);
        while (n < 0 && errno == EINTR);
    }
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info,
                                                               int argc, char** argv)
{
    // The declarations in qemu_plugin_api.h are those of one version: a qemu that no longer
    // offers it would call the callbacks with other layouts.
    if (info->version.min > NUBESKO_QEMU_PLUGIN_API_VERSION || info->version.cur < NUBESKO_QEMU_PLUGIN_API_VERSION) {
        fprintf(stderr, "insn-count: this qemu offers plug-in API versions %d..%d, the counter speaks version %d\n",
                info->version.min, info->version.cur, NUBESKO_QEMU_PLUGIN_API_VERSION);
        return -1;
    }
    if (info->system_emulation) {
        fputs("insn-count: counts user-mode programs only (qemu-arm, not qemu-system-arm)\n", stderr);
        return -1;
    }
    if (argc > 0) {
        // qemu's own log would show a message only under -d plugin; stderr is the user's.
        fprintf(stderr, "insn-count: takes no arguments, got '%s'\n", argv[0]);
        return -1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, onTranslate);
    qemu_plugin_register_vcpu_syscall_cb(id, onSyscall);
    return 0;
}
