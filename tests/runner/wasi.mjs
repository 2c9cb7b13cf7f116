// SPDX-License-Identifier: MIT
// Runs a WebAssembly program for WASI (preview 1) under Node, as a native program runs:
//
//     node tests/runner/wasi.mjs PROGRAM.wasm [ARGUMENT...]
//
// The program gets the arguments after its own path, this process's environment and its three
// standard descriptors, and no directory of the host's: it opens no file. Its exit status is this
// process's. A trap, WebAssembly's abort, ends it with 134, as SIGABRT ends a native program, and
// one line on standard error; a program that cannot be loaded, with 127, as from a shell.
// Where EARNINGS_PEAK_FD names a descriptor, the program's memory in KiB, the size its WebAssembly
// memory has grown to, is written there at the end, and the program does not see the variable.
import { readFile } from 'node:fs/promises';
import { closeSync, writeSync } from 'node:fs';
// `process` is the global one: importing node:process makes a module of all its properties, and
// reading process.stdin opens standard input as Node's own stream, which makes a pipe there
// non-blocking, for the program too, whose read then fails with EAGAIN.

// A line on standard error, where it can be written: a failed write, as to a pipe whose reader
// has gone, must not turn into an exception, which would end Node with a status of its own.
function complain(line) {
    try {
        writeSync(2, line);
    } catch {}
}

// Node warns on standard error that WASI is experimental, which would be taken for the program's.
process.removeAllListeners('warning');
let WASI;
try {
    ({ WASI } = await import('node:wasi'));
} catch (error) {
    complain(`wasi.mjs: Node ${process.version} has no WASI here: ${error.message}\n`);
    process.exit(127);
}

const [path, ...args] = process.argv.slice(2);
if (path === undefined) {
    complain('usage: node wasi.mjs PROGRAM.wasm [ARGUMENT...]\n');
    process.exit(2);
}
const env = { ...process.env };
const report = env.EARNINGS_PEAK_FD === undefined ? -1 : Number(env.EARNINGS_PEAK_FD);
delete env.EARNINGS_PEAK_FD;
let instance;
const wasi = new WASI({
    version: 'preview1',
    args: [path, ...args],
    env,
    preopens: {},
    stdin: 0,
    stdout: 1,
    stderr: 2,
    returnOnExit: true,
});
try {
    const module = await WebAssembly.compile(await readFile(path));
    instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
} catch (error) {
    complain(`wasi.mjs: ${path}: ${error.message}\n`);
    process.exit(127);
}
let status;
try {
    status = wasi.start(instance);
} catch (error) {
    complain(`wasi.mjs: ${path} trapped: ${error.message}\n`);
    status = 134;
}
if (report >= 0) {
    writeSync(report, `${instance.exports.memory.buffer.byteLength / 1024}\n`);
    closeSync(report);
}
process.exit(status);
