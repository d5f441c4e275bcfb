// The tests' and the measuring script's SDK client, on the npm "openrgb-sdk" client:
//   node client.js list PORT                          the controllers as JSON (one line)
//   node client.js mode PORT TYPE NAME RRGGBB save|update
//                                                     the first controller of that type takes the mode
//   node client.js stream PORT TYPE FPS SECONDS       direct colours at FPS frames per second; frame n
//                                                     lights every LED with (n mod 256, 255 - n mod 256, 0x40)
//   node client.js watch PORT COUNT                   waits for COUNT device list announcements
// TYPE is the protocol's device type (5 keyboard, 6 mouse, 7 mouse mat, 8 headset). Exit 0 on success.
"use strict";
const { Client } = require("openrgb-sdk");

const [command, port, ...rest] = process.argv.slice(2);

function fail(text) {
    console.error(`client: ${text}`);
    process.exit(1);
}

async function connected() {
    const client = new Client("orvant-e2e", Number(port), "127.0.0.1");
    await client.connect(3000);
    return client;
}

async function findType(client, type) {
    const devices = await client.getAllControllerData();
    const device = devices.find((d) => d.type === Number(type));
    if (!device) fail(`no controller of type ${type}`);
    return device;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
    const client = await connected();
    if (command === "list") {
        const devices = await client.getAllControllerData();
        console.log(JSON.stringify(devices.map((d) => ({
            type: d.type,
            name: d.name,
            activeMode: d.activeMode,
            modes: d.modes.map((m) => ({ name: m.name, flags: m.flagList, colours: m.colors.length })),
            zones: d.zones.map((z) => ({
                name: z.name, type: z.type, leds: z.ledsCount,
                matrix: z.matrix ? { height: z.matrix.height, width: z.matrix.width,
                                     cells: z.matrix.keys.flat().filter((k) => k !== undefined).length } : null,
            })),
            leds: d.leds.map((l) => l.name),
        }))));
    } else if (command === "mode") {
        const [type, name, hex, how] = rest;
        const device = await findType(client, type);
        const colour = { red: parseInt(hex.slice(0, 2), 16), green: parseInt(hex.slice(2, 4), 16),
                         blue: parseInt(hex.slice(4, 6), 16) };
        const mode = { name, colors: [colour] };
        if (how === "save") await client.saveMode(device.deviceId, mode);
        else await client.updateMode(device.deviceId, mode);
        await sleep(200);
    } else if (command === "stream") {
        const [type, fps, seconds] = rest.map(Number);
        const device = await findType(client, type);
        client.setCustomMode(device.deviceId);
        const period = 1000 / fps;
        const start = Date.now();
        let sent = 0;
        while (Date.now() - start < seconds * 1000) {
            const n = sent % 256;
            const colours = Array(device.leds.length).fill({ red: n, green: 255 - n, blue: 0x40 });
            client.updateLeds(device.deviceId, colours);
            sent += 1;
            const due = start + sent * period;
            const wait = due - Date.now();
            if (wait > 0) await sleep(wait);
            else if (sent % 16 === 0) await sleep(0);
        }
        console.log(JSON.stringify({ sent, seconds: (Date.now() - start) / 1000 }));
    } else if (command === "watch") {
        const want = Number(rest[0] || 1);
        let seen = 0;
        // This client passes an announcement on only while a request of its own waits for its answer:
        // one waits for good, the description of a controller that does not exist (never answered).
        client.getControllerData(0xFFFF).catch(() => {});
        await new Promise((resolve) => {
            client.on("deviceListUpdated", () => {
                seen += 1;
                console.log(`updated ${seen}`);
                if (seen >= want) resolve();
            });
            console.log("watching");
        });
    } else {
        fail(`unknown command ${command}`);
    }
    client.disconnect();
    process.exit(0);
}

main().catch((e) => fail(e && e.message ? e.message : String(e)));
