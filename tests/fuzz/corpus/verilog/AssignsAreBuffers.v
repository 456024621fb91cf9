module top(input a, input [1:0] b, output y, output [2:0] z);
  assign y = a, z = {b, 1'b1};
endmodule
