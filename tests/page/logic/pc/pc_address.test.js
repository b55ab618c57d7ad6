// The address a person types into the PC finder: which texts are taken, and
// the join target each gives. The numbers are not range-checked here (the
// client answers "bad address"); only the shape is.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { read_pc_address } from '../../../../web/pc/pc_address.js';

test('typed addresses: accepted ones give ip, port and name; others nothing', () => {
  const rows = [
    ['192.168.1.20', { ip: '192.168.1.20', port: 47822, name: '192.168.1.20' }],
    ['192.168.1.20:5000', { ip: '192.168.1.20', port: 5000, name: '192.168.1.20' }],
    ['  10.0.0.7 \t', { ip: '10.0.0.7', port: 47822, name: '10.0.0.7' }],
    ['127.0.0.1:0080', { ip: '127.0.0.1', port: 80, name: '127.0.0.1' }],
    // Shape only: the client refuses these with its own text.
    ['999.1.2.3', { ip: '999.1.2.3', port: 47822, name: '999.1.2.3' }],
    ['1.2.3.4:99999', { ip: '1.2.3.4', port: 99999, name: '1.2.3.4' }],
    ['192.168.1', null],
    ['1.2.3.4.5', null],
    ['1.2.3.4:', null],
    ['1.2.3.4:50 00', null],
    ['1.2.3.4:-1', null],
    ['1234.1.1.1', null],
    ['1..2.3', null],
    ['pc.local', null],
    ['192.168.1.20/24', null],
    ['1.2.3.4\n5.6.7.8', null],
    ['١.٢.٣.٤', null],                      // digits of another script
    ['１.２.３.４', null],                   // full-width digits
    ['<b>1.2.3.4</b>', null],
    ['', null],
    [null, null],
  ];
  for (const [typed, want] of rows) {
    assert.deepEqual(read_pc_address(typed), want, JSON.stringify(typed));
  }
});
