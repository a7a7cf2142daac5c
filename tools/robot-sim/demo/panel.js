// The controller's page: shows the robot's state as its event stream reports
// it, and sends the operator's commands. Everything it needs at first comes
// with the page (the "boot" element), so it is drawn before the stream opens.
(() => {
  'use strict';
  const boot = JSON.parse(document.getElementById('boot').textContent);
  const texts = boot.texts;
  const byId = (id) => document.getElementById(id);
  const format = (text, values) =>
    String(text).replace(/\{(\w+)\}/g, (whole, key) => (key in values ? values[key] : whole));
  const programName = (id) => texts['program_' + id] || id;
  const two = (n) => String(n).padStart(2, '0');
  const stamp = () => {
    const d = new Date();
    return d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' + two(d.getHours()) + two(d.getMinutes());
  };

  let state = boot.state;
  let selected = state.program;

  // Tabs; the settings frame loads when it is first shown.
  const tabs = document.querySelectorAll('.tab');
  for (const tab of tabs) {
    tab.addEventListener('click', () => {
      for (const other of tabs) other.classList.toggle('selected', other === tab);
      for (const view of document.querySelectorAll('.view')) view.hidden = view.id !== tab.dataset.tab;
      const frame = byId('settingsFrame');
      if (tab.dataset.tab === 'settings' && !frame.getAttribute('src'))
        frame.src = '/ui/settings?lang=' + encodeURIComponent(boot.lang);
    });
  }

  if (boot.robot.refuseAfterSeconds !== null) {
    byId('notice').textContent = format(texts.notice, { seconds: boot.robot.refuseAfterSeconds });
    byId('notice').hidden = false;
  }

  // The joints: value and a gauge from -180° to 180°.
  const joints = [];
  for (let i = 1; i <= 6; i++) {
    const row = document.createElement('tr');
    row.innerHTML = '<th></th><td class="name"></td><td class="value"></td>'
      + '<td class="gauge"><span class="track"><span class="fill"></span></span></td>';
    row.children[0].textContent = 'J' + i;
    row.children[1].textContent = texts['joint' + i];
    row.children[2].id = 'j' + i;
    byId('joints').appendChild(row);
    joints.push({ value: row.children[2], fill: row.querySelector('.fill') });
  }

  // The programs: a click selects one for Start; Export saves its file.
  const programRows = new Map();
  for (const program of boot.programs) {
    const row = document.createElement('tr');
    row.innerHTML = '<td class="pname"><span></span><span class="badge"></span></td><td></td><td></td>'
      + '<td class="end"><button type="button" class="button small"></button></td>';
    row.querySelector('.pname span').textContent = programName(program.id);
    row.querySelector('.badge').textContent = texts.running;
    row.children[1].textContent = program.steps;
    row.children[2].textContent = program.modified;
    const exportButton = row.querySelector('button');
    exportButton.id = 'export-' + program.id;
    exportButton.textContent = '⤓ ' + texts.exportProgram;
    exportButton.addEventListener('click', (event) => {
      event.stopPropagation();
      exportProgram(program.id);
    });
    row.addEventListener('click', () => {
      selected = program.id;
      render();
    });
    byId('programs').appendChild(row);
    programRows.set(program.id, row);
  }

  const canvas = byId('armView');
  const pen = canvas.getContext('2d');

  // The arm from the side: the shoulder, elbow and wrist pitch (joints 2
  // to 4) in the drawing's plane, the base's turn (joint 1) foreshortening
  // the reach and shown on the dial.
  function drawArm(angles) {
    const rad = Math.PI / 180;
    const w = canvas.width;
    const h = canvas.height;
    const floor = h - 28;
    pen.fillStyle = '#f5f7f9';
    pen.fillRect(0, 0, w, h);
    pen.strokeStyle = '#e1e6eb';
    pen.lineWidth = 1;
    for (let x = 15; x < w; x += 30) {
      pen.beginPath();
      pen.moveTo(x + 0.5, 0);
      pen.lineTo(x + 0.5, floor);
      pen.stroke();
    }
    pen.fillStyle = '#d5dbe1';
    pen.fillRect(0, floor, w, h - floor);
    pen.fillStyle = '#b8c2cc';
    pen.fillRect(205, floor - 10, 60, 10);

    const reach = Math.cos(angles[0] * rad);
    const shoulder = { x: w / 2 - 40, y: floor - 40 };
    const a1 = -angles[1] * rad;
    const a2 = a1 - angles[2] * rad;
    const a3 = a2 + angles[3] * rad;
    const along = (from, length, angle) =>
      ({ x: from.x + Math.cos(angle) * length * reach, y: from.y - Math.sin(angle) * length });
    const elbow = along(shoulder, 80, a1);
    const wrist = along(elbow, 72, a2);
    const tool = along(wrist, 24, a3);

    pen.fillStyle = '#59636e';
    pen.fillRect(shoulder.x - 22, floor - 30, 44, 30);
    pen.lineCap = 'round';
    const link = (from, to, width, colour) => {
      pen.strokeStyle = colour;
      pen.lineWidth = width;
      pen.beginPath();
      pen.moveTo(from.x, from.y);
      pen.lineTo(to.x, to.y);
      pen.stroke();
    };
    link({ x: shoulder.x, y: floor - 28 }, shoulder, 18, '#59636e');
    link(shoulder, elbow, 16, '#0e7c8b');
    link(elbow, wrist, 13, '#1697a7');
    link(wrist, tool, 8, '#2b3540');
    const fingers = { x: Math.cos(a3 + Math.PI / 2) * 7, y: -Math.sin(a3 + Math.PI / 2) * 7 };
    const tip = { x: Math.cos(a3) * 9, y: -Math.sin(a3) * 9 };
    for (const side of [1, -1]) {
      const root = { x: tool.x + fingers.x * side, y: tool.y + fingers.y * side };
      link(root, { x: root.x + tip.x, y: root.y + tip.y }, 3, '#2b3540');
    }
    for (const [at, radius] of [[shoulder, 8], [elbow, 6.5], [wrist, 5]]) {
      pen.fillStyle = '#ffffff';
      pen.strokeStyle = '#2b3540';
      pen.lineWidth = 2;
      pen.beginPath();
      pen.arc(at.x, at.y, radius, 0, 2 * Math.PI);
      pen.fill();
      pen.stroke();
    }

    const dial = { x: w - 34, y: 34 };
    pen.fillStyle = '#ffffff';
    pen.strokeStyle = '#9aa5b1';
    pen.lineWidth = 1.5;
    pen.beginPath();
    pen.arc(dial.x, dial.y, 22, 0, 2 * Math.PI);
    pen.fill();
    pen.stroke();
    link(dial, { x: dial.x + Math.sin(angles[0] * rad) * 17, y: dial.y - Math.cos(angles[0] * rad) * 17 }, 3, '#0e7c8b');
    pen.fillStyle = '#5b6673';
    pen.font = '11px sans-serif';
    pen.textAlign = 'center';
    pen.fillText('J1', dial.x, dial.y + 36);
  }

  function render() {
    const mode = texts['mode_' + state.mode] || state.mode;
    const what = texts['state_' + state.state] || state.state;
    byId('mode').textContent = mode;
    byId('modeChip').textContent = mode;
    byId('program').textContent = programName(state.program);
    byId('state').textContent = what;
    byId('stateChip').textContent = what;
    byId('stateChip').dataset.state = state.state;
    byId('speed').textContent = state.speed + ' %';
    byId('cycles').textContent = state.cycle;
    byId('payload').textContent = Number(state.payloadKg).toFixed(1) + ' kg';
    state.joints.forEach((value, i) => {
      joints[i].value.textContent = value.toFixed(2) + '°';
      const share = Math.max(-180, Math.min(180, value)) / 360 * 100;
      joints[i].fill.style.left = Math.min(50, 50 + share) + '%';
      joints[i].fill.style.width = Math.abs(share) + '%';
    });
    for (const [id, row] of programRows) {
      row.classList.toggle('selected', id === selected);
      row.classList.toggle('running', id === state.program && state.state === 'running');
    }
    byId('startButton').disabled = state.state === 'running' && selected === state.program;
    byId('pauseButton').disabled = state.state !== 'running';
    drawArm(state.joints);
  }

  // The newest events first; the stream repeats what happened before it
  // opened, which is shown once.
  let lastEvent = 0;
  function addEvent(event) {
    if (event.seq <= lastEvent) return;
    lastEvent = event.seq;
    const list = byId('events');
    const empty = list.querySelector('.empty');
    if (empty) empty.remove();
    const item = document.createElement('li');
    item.className = event.level;
    const time = document.createElement('time');
    time.textContent = event.time;
    item.appendChild(time);
    item.appendChild(document.createTextNode(
      format(texts['event_' + event.key] || event.key, { program: programName(event.program), cycle: event.cycle })));
    list.insertBefore(item, list.firstChild);
    while (list.children.length > 4) list.lastChild.remove();
  }
  boot.events.forEach(addEvent);
  render();

  const streamChip = byId('streamChip');
  const showStream = (live) => {
    streamChip.textContent = live ? texts.streamLive : texts.streamReconnecting;
    streamChip.dataset.live = live ? 'yes' : 'no';
  };
  // The browser opens the stream again by itself after an interruption.
  const stream = new EventSource('/api/alarm_sse');
  stream.addEventListener('open', () => showStream(true));
  stream.addEventListener('error', () => showStream(false));
  stream.addEventListener('state', (message) => {
    state = JSON.parse(message.data);
    if (!programRows.has(selected)) selected = state.program;
    render();
  });
  stream.addEventListener('alarm', (message) => addEvent(JSON.parse(message.data)));

  // What the robot does next shows on the stream; a command that does not
  // arrive changes nothing there.
  const command = (path) => fetch(path, { method: 'POST' }).catch(() => {});
  byId('startButton').addEventListener('click', () => {
    if (confirm(format(texts.confirmStart, { program: programName(selected) })))
      command('/api/program/start?id=' + encodeURIComponent(selected));
  });
  byId('pauseButton').addEventListener('click', () => command('/api/program/pause'));
  byId('homeButton').addEventListener('click', () => {
    if (confirm(texts.confirmHome)) command('/api/motion/home');
  });

  // Files: the backup is the robot's own file, named by robot and time; a
  // program's export is built here from its file; the picture is the arm
  // view as it is.
  const offer = (address, name) => {
    const link = document.createElement('a');
    link.href = address;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
  };
  async function exportProgram(id) {
    const response = await fetch('/api/programs/' + encodeURIComponent(id));
    if (!response.ok) return;
    const address = URL.createObjectURL(new Blob([await response.arrayBuffer()], { type: 'application/json' }));
    offer(address, id + '.json');
    setTimeout(() => URL.revokeObjectURL(address), 60000);
  }
  byId('pictureButton').addEventListener('click', () =>
    offer(canvas.toDataURL('image/png'), boot.robot.slug + '-arm-' + stamp() + '.png'));
  const backupLink = byId('backupLink');
  const nameBackup = () => {
    const name = boot.robot.slug + '-' + stamp() + '.brontavi_data';
    backupLink.href = '/api/backup/' + encodeURIComponent(name);
    backupLink.download = name;
  };
  nameBackup();
  setInterval(nameBackup, 10000);
})();
